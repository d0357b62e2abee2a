#include "cli_link.h"

#include "acquisition/port_names.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSerialPort>

#include <cstdio>

void addLinkOptions(QCommandLineParser& p) {
    p.addOptions({
        {QStringLiteral("port"), QStringLiteral("COM name or device path."), QStringLiteral("P")},
        {QStringLiteral("home"), QStringLiteral("Program folder."), QStringLiteral("DIR")},
        {QStringLiteral("baud"), QStringLiteral("4800, 9600 or 19200."), QStringLiteral("B")},
        {QStringLiteral("timeout"), QStringLiteral("Base time-out in ms."), QStringLiteral("MS")},
        {QStringLiteral("retries"), QStringLiteral("Repeated attempts."), QStringLiteral("N")},
        {QStringLiteral("no-crc"), QStringLiteral("Do not check the CRC of replies.")},
        {QStringLiteral("dtr"), QStringLiteral("Set DTR (1) or clear it (0)."),
         QStringLiteral("0|1")},
        {QStringLiteral("rts"), QStringLiteral("Set RTS (1) or clear it (0)."),
         QStringLiteral("0|1")},
        {QStringLiteral("verbose"), QStringLiteral("Diagnostics of the link on stderr.")},
    });
}

bool intOption(const QCommandLineParser& p, const QString& name, qint64 low, qint64 high,
               qint64& out, QString* error) {
    bool ok = false;
    const qint64 v = p.value(name).toLongLong(&ok);
    if (!ok || v < low || v > high) {
        *error = QStringLiteral("--%1 must be an integer from %2 to %3, not '%4'")
                     .arg(name)
                     .arg(low)
                     .arg(high)
                     .arg(p.value(name));
        return false;
    }
    out = v;
    return true;
}

bool readLinkOptions(const QCommandLineParser& p, LinkOptions& o, QString* error) {
    o.port = p.value(QStringLiteral("port"));
    if (o.port.isEmpty()) {
        *error = QStringLiteral("--port is required");
        return false;
    }
    o.home = p.value(QStringLiteral("home"));
    if (o.home.isEmpty())
        o.home = qEnvironmentVariable("MOVIRA_HOME", QCoreApplication::applicationDirPath());
    qint64 v = 0;
    if (p.isSet(QStringLiteral("baud"))) {
        if (!intOption(p, QStringLiteral("baud"), 0, 1000000, v, error)) return false;
        const auto baud = baudFor(static_cast<qint32>(v));
        if (!baud) {
            *error = QStringLiteral("--baud must be 4800, 9600 or 19200");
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
        if (!p.isSet(name)) continue;
        if (!intOption(p, name, 0, 1, v, error)) return false;
        *field = static_cast<int>(v);
    }
    o.checkCrc = !p.isSet(QStringLiteral("no-crc"));
    if (p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("movira.serial*.debug=true"));
    return true;
}

void printError(const QString& text) {
    std::fprintf(stderr, "movira-cli: %s\n", qPrintable(text));
}

int usageError(const QString& usage, const QString& error) {
    if (!error.isEmpty()) printError(error);
    std::fprintf(stderr, "usage: %s\n", qPrintable(usage));
    return 2;
}

bool openLink(TMoviraComm& comm, const LinkOptions& o, TPortState& state) {
    comm.setBaud(o.baud);
    comm.setTimeOuts(o.timeoutMs);
    comm.setRetries(o.retries);
    QString warning;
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
        const bool dtr = o.dtr >= 0 ? o.dtr != 0 : port && port->isDataTerminalReady();
        const bool rts = o.rts >= 0 ? o.rts != 0 : port && port->isRequestToSend();
        TMoviraComm::setModemLines(state.Handle, dtr, rts);
    }
    return true;
}
