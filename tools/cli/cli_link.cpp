/*
 * Declares the options shared by the instrument commands, turns the parsed text into a LinkOptions
 * and opens the serial line with it. A command calls addLinkOptions before parsing and
 * readLinkOptions after it; openLink then takes the filled structure. The option readers print
 * nothing: they return false and leave a Spanish message in the caller's string. Messages for the
 * user go through printError and usageError to stderr, so stdout stays free for results and for
 * the text of --help.
 */
#include "cli_link.h"

#include "acquisition/port_names.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSerialPort>

#include <cstdio>

void addLinkOptions(QCommandLineParser& p) {
    p.addOptions({
        {QStringLiteral("port"), QStringLiteral("Nombre COM o ruta del dispositivo."),
         QStringLiteral("P")},
        {QStringLiteral("home"), QStringLiteral("Carpeta del programa."), QStringLiteral("DIR")},
        {QStringLiteral("baud"), QStringLiteral("4800, 9600 o 19200."), QStringLiteral("B")},
        {QStringLiteral("timeout"), QStringLiteral("Tiempo de espera base en ms."),
         QStringLiteral("MS")},
        {QStringLiteral("retries"), QStringLiteral("Reintentos."), QStringLiteral("N")},
        {QStringLiteral("no-crc"), QStringLiteral("No comprobar el CRC de las respuestas.")},
        {QStringLiteral("dtr"), QStringLiteral("Activar DTR (1) o desactivarlo (0)."),
         QStringLiteral("0|1")},
        {QStringLiteral("rts"), QStringLiteral("Activar RTS (1) o desactivarlo (0)."),
         QStringLiteral("0|1")},
        {QStringLiteral("verbose"), QStringLiteral("Diagnóstico del enlace en stderr.")},
    });
}

// An absent option counts as success and leaves date untouched. On a bad text date has already
// been overwritten with an invalid one: 31/02/2024 matches the format but is no calendar day, so
// it ends here with false.
bool dateOption(const QCommandLineParser& p, const QString& name, QDate& date, QString& error) {
    if (!p.isSet(name)) return true;
    date = QDate::fromString(p.value(name), QStringLiteral("dd/MM/yyyy"));
    if (date.isValid()) return true;
    error = QStringLiteral("--%1: «%2» no es una fecha dd/mm/aaaa").arg(name, p.value(name));
    return false;
}

// Both limits are inclusive, and out is written only on success, so a caller can load it with a
// default first. An absent option reads as empty text, which is no number; optional ones therefore
// need an isSet test before the call.
bool intOption(const QCommandLineParser& p, const QString& name, qint64 low, qint64 high,
               qint64& out, QString* error) {
    bool ok = false;
    const qint64 v = p.value(name).toLongLong(&ok);
    if (!ok || v < low || v > high) {
        *error = QStringLiteral("--%1 debe ser un número entero de %2 a %3, no «%4»")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(p.value(name));
        return false;
    }
    out = v;
    return true;
}

// Stops at the first mistake with o partly filled, so o is usable only after true. Options not
// given keep the defaults of LinkOptions.
bool readLinkOptions(const QCommandLineParser& p, LinkOptions& o, QString* error) {
    o.port = p.value(QStringLiteral("port"));
    if (o.port.isEmpty()) {
        *error = QStringLiteral("falta --port");
        return false;
    }
    o.home = homeOption(p);
    qint64 v = 0;
    if (p.isSet(QStringLiteral("baud"))) {
        if (!intOption(p, QStringLiteral("baud"), 0, 1000000, v, error)) return false;
        // The wide range above only keeps the cast to qint32 exact; baudFor makes the real choice
        // and gives no value for a speed it does not know.
        const auto baud = baudFor(static_cast<qint32>(v));
        if (!baud) {
            *error = QStringLiteral("--baud debe ser 4800, 9600 o 19200");
            return false;
        }
        o.baud = *baud;
    }
    if (p.isSet(QStringLiteral("timeout"))) {
        if (!intOption(p, QStringLiteral("timeout"), 0, 60000, v, error)) return false;
        o.timeoutMs = static_cast<qint32>(v);
    }
    if (p.isSet(QStringLiteral("retries"))) {
        if (!intOption(p, QStringLiteral("retries"), 0, 100, v, error)) return false;
        o.retries = static_cast<qint32>(v);
    }
    for (const auto& [name, field] :
         {std::pair{QStringLiteral("dtr"), &o.dtr}, std::pair{QStringLiteral("rts"), &o.rts}}) {
        // Skipping an absent option keeps its -1, which openLink reads as "leave this line alone".
        if (!p.isSet(name)) continue;
        if (!intOption(p, name, 0, 1, v, error)) return false;
        *field = static_cast<int>(v);
    }
    o.checkCrc = !p.isSet(QStringLiteral("no-crc"));
    if (p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("movira.serial*.debug=true"));
    return true;
}

// An empty --home counts as not given. The executable's folder needs the application object to
// exist already.
QString homeOption(const QCommandLineParser& p) {
    const QString home = p.value(QStringLiteral("home"));
    if (!home.isEmpty()) return home;
    return qEnvironmentVariable("MOVIRA_HOME", QCoreApplication::applicationDirPath());
}

QString parseError(const QCommandLineParser& p) {
    const QStringList unknown = p.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("opción desconocida «%1%2»")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // The only other mistake the parser finds: an option without its value.
    // Its text names the option between quotes.
    const QString text = p.errorText();
    // For a text such as "Missing value after '--port'." open is 20 and close is 27, so mid(21, 6)
    // gives --port. Without a pair of quotes the general message below is used.
    const qsizetype open = text.indexOf(QLatin1Char('\''));
    const qsizetype close = text.lastIndexOf(QLatin1Char('\''));
    if (open >= 0 && close > open)
        return QStringLiteral("falta el valor de «%1»").arg(text.mid(open + 1, close - open - 1));
    return QStringLiteral("línea de órdenes no válida");
}

QString unexpectedArgument(const QCommandLineParser& p) {
    return QStringLiteral("argumento inesperado «%1»").arg(p.positionalArguments().value(0));
}

// Looks at the raw arguments, so help can be answered before parsing and wins over mistakes
// elsewhere on the line.
bool helpRequested(const QStringList& args) {
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

int printUsage(const QString& usage) {
    std::printf("uso: %s\n", qPrintable(usage));
    return 0;
}

void printError(const QString& text) {
    std::fprintf(stderr, "movira-cli: %s\n", qPrintable(text));
}

int usageError(const QString& usage, const QString& error) {
    if (!error.isEmpty()) printError(error);
    // The first line alone: the whole text is one --help away.
    std::fprintf(stderr, "uso: %s\n", qPrintable(usage.section(QLatin1Char('\n'), 0, 0)));
    return 2;
}

bool openLink(TMoviraComm& comm, const LinkOptions& o, TPortState& state) {
    comm.setBaud(o.baud);
    comm.setTimeOuts(o.timeoutMs);
    comm.setRetries(o.retries);
    QString warning;
    // The lambda writes to a local by reference, so the connection must be cut before this
    // function returns: comm lives on and may emit again.
    const auto connection = QObject::connect(&comm, &TMoviraComm::portWarning,
                                             [&warning](const QString& text) { warning = text; });
    state = comm.OpenPort(portDevicePath(o.port, o.home));
    QObject::disconnect(connection);
    if (!state.Open) {
        printError(
            QStringLiteral("%1 (%2: %3)").arg(warning, o.port, portDevicePath(o.port, o.home)));
        state = comm.ClosePort(state.Handle);
        return false;
    }
    if (o.dtr >= 0 || o.rts >= 0) {
        // One of the two given: the other keeps the line's current state.
        auto* port = qobject_cast<QSerialPort*>(state.Handle);
        // With --dtr 1 alone, dtr is true and rts repeats what the port reports. If the handle is
        // not a QSerialPort, the line not given is set to false.
        const bool dtr = o.dtr >= 0 ? o.dtr != 0 : port && port->isDataTerminalReady();
        const bool rts = o.rts >= 0 ? o.rts != 0 : port && port->isRequestToSend();
        TMoviraComm::setModemLines(state.Handle, dtr, rts);
    }
    return true;
}
