#include "acquisition/serial_devices.h"

#include "acquisition/port_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <tuple>

namespace {

// Device node names offered as serial ports: built-in UARTs, USB adapters
// (FTDI, CP210x, PL2303 ...) and USB modems/CDC converters.
const QStringList DeviceNamePatterns = {QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"),
                                        QStringLiteral("ttyACM*")};

// The same file seen through links, so that a COM mapping to a by-id link
// and the node it leads to compare equal.
QString identity(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Orders names by their text and then by the number that ends them, so that
// ttyS2 comes before ttyS10 (QCollator's numeric mode needs ICU).
void sortNaturally(QStringList& names) {
    const auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        const QString number = name.mid(digits);
        return std::tuple(name.left(digits), number.size(), number, name);
    };
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return split(a) < split(b); });
}

} // namespace

QString SerialDevice::label() const {
    QString text = path;
    if (!target.isEmpty()) text += QStringLiteral(" → ") + target;
    if (!comNames.isEmpty())
        text += QStringLiteral("  (") + comNames.join(QStringLiteral(", ")) + ')';
    return text;
}

QString defaultDeviceRoot() {
#ifdef Q_OS_WIN
    return {};
#else
    return QStringLiteral("/dev");
#endif
}

QList<SerialDevice> listSerialDevices(const QString& programDir, const QString& devRoot) {
    QList<SerialDevice> devices;
    if (devRoot.isEmpty()) {
        // No device folder to read (Windows): the ports the system knows.
        const auto ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo& info : ports)
            devices.append({info.portName(), {}, {}});
    } else {
        const QDir root(devRoot);
        QStringList nodes = root.entryList(DeviceNamePatterns, QDir::System | QDir::Files);
        sortNaturally(nodes);
        for (const QString& name : std::as_const(nodes))
            devices.append({root.filePath(name), {}, {}});
        const QDir byId(root.filePath(QStringLiteral("serial/by-id")));
        QStringList links = byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        sortNaturally(links);
        for (const QString& name : std::as_const(links)) {
            const QFileInfo link(byId.filePath(name));
            if (!link.isSymLink() || !link.exists()) continue; // a link to an unplugged device
            devices.append({link.filePath(), link.canonicalFilePath(), {}});
        }
    }

    // Which of COM1..COM8 open each device.
    for (int n = 1; n <= 8; ++n) {
        const QString com = QStringLiteral("COM%1").arg(n);
        const QString mapped = identity(portDevicePath(com, programDir));
        for (SerialDevice& d : devices)
            if (identity(d.path) == mapped) d.comNames << com;
    }
    return devices;
}

bool serialDeviceExists(const QString& device) {
    if (device.trimmed().isEmpty()) return false;
#ifdef Q_OS_WIN
    const QString name = QSerialPortInfo(device).portName();
    const auto ports = QSerialPortInfo::availablePorts();
    return std::any_of(ports.begin(), ports.end(), [&](const QSerialPortInfo& p) {
        return p.portName().compare(name, Qt::CaseInsensitive) == 0;
    });
#else
    return QFileInfo::exists(device);
#endif
}

bool serialPortExists(const QString& portName, const QString& programDir) {
    return serialDeviceExists(portDevicePath(portName.trimmed(), programDir));
}
