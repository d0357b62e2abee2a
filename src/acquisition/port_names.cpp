/*
 * Turns a configured port name into the device to open and words the message for a port that
 * cannot be used. One COMn pattern sorts the names: a match goes through the ini mapping and then
 * the platform default, while other text passes through unchanged.
 */
#include "acquisition/port_names.h"

#include "config/ini_file.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Number n of a name "COMn" (any case), or 0 when the name has another form.
int comNumber(const QString& portName) {
    // Accepts 1 to 999 without leading zeros, so COM0 and COM01 do not match and 0 stays free to
    // mean "not a COM name".
    static const QRegularExpression re(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(portName.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

QString defaultComDevice(int n) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QString portDevicePath(const QString& portName, const QString& programDir) {
    const int n = comNumber(portName);
    if (n == 0) return portName;
    if (!programDir.isEmpty()) {
        const QString ini = QDir(programDir).filePath(QStringLiteral("MVdatos/Movira.ini"));
        // The key is rebuilt from the number, so " com3 " also finds COM3; a blank entry falls
        // through to the default.
        const QString mapped =
            IniFile(ini)
                .readString(QStringLiteral("Puertos"), QStringLiteral("COM%1").arg(n), {})
                .trimmed();
        if (!mapped.isEmpty()) return mapped;
    }
    return defaultComDevice(n);
}

bool isDevicePortName(const QString& portName) {
    const QString name = portName.trimmed();
    if (name.isEmpty()) return false;
#ifdef Q_OS_WIN
    return comNumber(name) > 0 || name.startsWith(QStringLiteral("\\\\.\\"));
#else
    return QDir::isAbsolutePath(name);
#endif
}

QString portOpenFailureText(const QString& portName) {
    return QStringLiteral("No se pudo abrir el puerto de comunicaciones: ") + portName +
           QStringLiteral(". ") +
           QStringLiteral("Verifique que el puerto sea el correcto, o que no "
                          "este siendo usado por otro programa");
}
