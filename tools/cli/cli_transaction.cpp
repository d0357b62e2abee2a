// movira-cli read / write: one transaction with one instrument.

#include "cli_link.h"
#include "commands.h"

#include "acquisition/protocol_frame.h"

#include <cstdio>

namespace {

const char* const ReadUsage =
    "movira-cli read --port P --address A --register R [--function 3|1] "
    "[--baud 4800|9600|19200] [--no-crc] [--timeout MS] [--retries N] [--home DIR]";
const char* const WriteUsage =
    "movira-cli write --port P --address A --register R --value V [--function 6|5] "
    "[--baud 4800|9600|19200] [--no-crc] [--timeout MS] [--retries N] [--home DIR]";

struct Request {
    quint8 address = 0;
    quint16 reg = 0;
    quint16 value = 0;
    quint8 function = 0;
};

bool readRequest(const QCommandLineParser& p, bool write, Request& r, QString* error) {
    qint64 v = 0;
    for (const char* name : {"address", "register"}) {
        if (!p.isSet(QLatin1String(name))) {
            *error = QStringLiteral("--%1 is required").arg(QLatin1String(name));
            return false;
        }
    }
    if (!intOption(p, QStringLiteral("address"), 0, 255, v, error)) return false;
    r.address = static_cast<quint8>(v);
    if (!intOption(p, QStringLiteral("register"), 0, 65535, v, error)) return false;
    r.reg = static_cast<quint16>(v);
    if (write) {
        if (!p.isSet(QStringLiteral("value"))) {
            *error = QStringLiteral("--value is required");
            return false;
        }
        // The word on the line: a negative value goes out in two's complement.
        if (!intOption(p, QStringLiteral("value"), -32768, 65535, v, error)) return false;
        r.value = static_cast<quint16>(v & 0xFFFF);
    }
    const quint8 first = write ? protocol::FnWrite6 : protocol::FnRead3;
    const quint8 second = write ? protocol::FnWrite5 : protocol::FnRead1;
    r.function = first;
    if (p.isSet(QStringLiteral("function"))) {
        if (!intOption(p, QStringLiteral("function"), 0, 255, v, error)) return false;
        if (v != first && v != second) {
            *error = QStringLiteral("--function must be %1 or %2").arg(first).arg(second);
            return false;
        }
        r.function = static_cast<quint8>(v);
    }
    return true;
}

int runTransaction(const QStringList& args, bool write) {
    const QString usage = QString::fromLatin1(write ? WriteUsage : ReadUsage);
    QCommandLineParser p;
    p.setApplicationDescription(usage);
    p.addHelpOption();
    addLinkOptions(p);
    p.addOptions({
        {QStringLiteral("address"), QStringLiteral("Bus address."), QStringLiteral("A")},
        {QStringLiteral("register"), QStringLiteral("Register number."), QStringLiteral("R")},
        {QStringLiteral("function"), QStringLiteral("Function code."), QStringLiteral("F")},
    });
    if (write)
        p.addOption(
            {QStringLiteral("value"), QStringLiteral("Value to write."), QStringLiteral("V")});

    QString error;
    LinkOptions link;
    Request r;
    if (!p.parse(QStringList{QStringLiteral("movira-cli")} + args))
        return usageError(usage, p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(p.helpText()));
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return usageError(
            usage, QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    if (!readLinkOptions(p, link, &error) || !readRequest(p, write, r, &error))
        return usageError(usage, error);

    TMoviraComm comm;
    TPortState state;
    if (!openLink(comm, link, state)) return 1;
    const TCommResult result =
        comm.Transact(state.Handle, r.address, r.reg, r.value, r.function, link.checkCrc);
    comm.ClosePort(state.Handle);
    if (!result.Ok) {
        printError(
            QStringLiteral(
                "no valid reply from address %1 (function %2, register %3) after %4 attempt(s)")
                .arg(r.address)
                .arg(r.function)
                .arg(r.reg)
                .arg(link.retries + 1));
        return 1;
    }
    std::printf("%d\n", result.Value);
    return 0;
}

} // namespace

int runRead(const QStringList& args) {
    return runTransaction(args, false);
}

int runWrite(const QStringList& args) {
    return runTransaction(args, true);
}
