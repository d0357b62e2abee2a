// movira-cli read / write: one transaction with one instrument.

#include "cli_link.h"
#include "commands.h"
#include "write_permission.h"

#include "acquisition/protocol_frame.h"

#include <cstdio>

namespace {

// Carries out one register read or write and prints the value of the reply. runRead and runWrite
// share runTransaction, whose write flag chooses the usage text, the extra options, the permitted
// function codes and the password check. The order is fixed: parse, readLinkOptions, readRequest,
// writePermitted for a write, then openLink, Transact and ClosePort. The port is therefore not
// opened until the arguments are accepted and a write has been permitted.
const char* const LinkOptionsText =
    "  --port P          nombre COM (según <DIR>/MVdatos/Movira.ini) o ruta del dispositivo\n"
    "  --address A       dirección del instrumento en el bus, 0 a 255\n"
    "  --register R      número de registro, 0 a 65535\n"
    "  --baud B          4800, 9600 (predeterminado) o 19200\n"
    "  --no-crc          aceptar las respuestas sin comprobar su CRC\n"
    "  --timeout MS      tiempo de espera base en ms (predeterminado 500)\n"
    "  --retries N       reintentos tras una transacción fallida (predeterminado 0)\n"
    "  --dtr 0|1, --rts 0|1  fijar las líneas del módem tras abrir el puerto\n"
    "  --home DIR        carpeta del programa (predeterminado: $MOVIRA_HOME o la del "
    "ejecutable)\n"
    "  --verbose         diagnóstico del enlace en stderr\n"
    "  -h, --help        este texto";

QString readUsage() {
    return QStringLiteral("movira-cli read --port P --address A --register R [--function 3|1] "
                          "[--baud 4800|9600|19200] [--no-crc] [--timeout MS] [--retries N] "
                          "[--home DIR]\n"
                          "  Una transacción de lectura; escribe el valor con signo.\n"
                          "  --function F      3 (predeterminada) o 1\n") +
           QString::fromUtf8(LinkOptionsText);
}

QString writeUsage() {
    return QStringLiteral(
               "movira-cli write --port P --address A --register R --value V [--function 6|5] "
               "[--baud 4800|9600|19200] [--no-crc] [--timeout MS] [--retries N] [--home DIR] "
               "[--password-file FILE]\n"
               "  Una transacción de escritura; escribe el valor con signo de la respuesta.\n"
               "  --value V         valor a escribir, -32768 a 65535\n"
               "  --function F      6 (predeterminada) o 5\n"
               "  --password-file FILE  archivo con la contraseña de Ingenieria, si la "
               "configuración la tiene\n"
               "                    (o la variable MOVIRA_PASSWORD, o se pregunta en el "
               "terminal)\n") +
           QString::fromUtf8(LinkOptionsText);
}

// The fields have the widths that go to Transact, and readRequest checks the ranges before
// narrowing to them. For a read, value stays 0 and is passed along all the same.
struct Request {
    quint8 address = 0;
    quint16 reg = 0;
    quint16 value = 0;
    quint8 function = 0;
};

// Stops at the first problem and leaves its text in *error. r may be half filled by then, so it is
// to be used only after a true result.
bool readRequest(const QCommandLineParser& p, bool write, Request& r, QString* error) {
    qint64 v = 0;
    // Both options are looked for before either is converted, so a missing --register is reported
    // even when --address is malformed.
    for (const char* name : {"address", "register"}) {
        if (!p.isSet(QLatin1String(name))) {
            *error = QStringLiteral("falta --%1").arg(QLatin1String(name));
            return false;
        }
    }
    if (!intOption(p, QStringLiteral("address"), 0, 255, v, error)) return false;
    r.address = static_cast<quint8>(v);
    if (!intOption(p, QStringLiteral("register"), 0, 65535, v, error)) return false;
    r.reg = static_cast<quint16>(v);
    if (write) {
        if (!p.isSet(QStringLiteral("value"))) {
            *error = QStringLiteral("falta --value");
            return false;
        }
        // The word on the line: a negative value goes out in two's complement.
        if (!intOption(p, QStringLiteral("value"), -32768, 65535, v, error)) return false;
        // The accepted range joins the signed and unsigned readings of 16 bits, and the mask folds
        // them onto one word: -1 becomes 65535, the same word as --value 65535, and -32768 becomes
        // 32768.
        r.value = static_cast<quint16>(v & 0xFFFF);
    }
    // first is the default and second the one alternative. Both depend on write, so a read cannot
    // be sent with a write function or the reverse.
    const quint8 first = write ? protocol::FnWrite6 : protocol::FnRead3;
    const quint8 second = write ? protocol::FnWrite5 : protocol::FnRead1;
    r.function = first;
    if (p.isSet(QStringLiteral("function"))) {
        if (!intOption(p, QStringLiteral("function"), 0, 255, v, error)) return false;
        // The 0 to 255 range only makes the cast below fit. FnWrite6 given to a read passes that
        // range and is refused here.
        if (v != first && v != second) {
            *error = QStringLiteral("--function debe ser %1 o %2").arg(first).arg(second);
            return false;
        }
        r.function = static_cast<quint8>(v);
    }
    return true;
}

int runTransaction(const QStringList& args, bool write) {
    const QString usage = write ? writeUsage() : readUsage();
    if (helpRequested(args)) return printUsage(usage);
    QCommandLineParser p;
    addLinkOptions(p);
    p.addOptions({
        {QStringLiteral("address"), QStringLiteral("Dirección en el bus."), QStringLiteral("A")},
        {QStringLiteral("register"), QStringLiteral("Número de registro."), QStringLiteral("R")},
        {QStringLiteral("function"), QStringLiteral("Código de función."), QStringLiteral("F")},
    });
    if (write) {
        // Only a write knows these options, so read --value fails in parse as an unknown option.
        p.addOption(
            {QStringLiteral("value"), QStringLiteral("Valor a escribir."), QStringLiteral("V")});
        addPasswordOption(p);
    }

    QString error;
    LinkOptions link;
    Request r;
    if (!p.parse(QStringList{QStringLiteral("movira-cli")} + args))
        return usageError(usage, parseError(p));
    if (!p.positionalArguments().isEmpty()) return usageError(usage, unexpectedArgument(p));
    // The || stops at the first failure, so error describes that one. readLinkOptions must also
    // succeed before link.home is used below.
    if (!readLinkOptions(p, link, &error) || !readRequest(p, write, r, &error))
        return usageError(usage, error);
    // Comes after the argument checks, so a mistyped order does not first ask for a password, and
    // before openLink, so a refused write leaves the port unopened.
    if (write && !writePermitted(p, link.home)) return AccessRefused;

    TMoviraComm comm;
    TPortState state;
    if (!openLink(comm, link, state)) return 1;
    const TCommResult result =
        comm.Transact(state.Handle, r.address, r.reg, r.value, r.function, link.checkCrc);
    // Closing before result is examined releases the port on both the failing and the successful
    // way out.
    comm.ClosePort(state.Handle);
    // The attempts in the message are the first try plus the retries: --retries 2 reports 3.
    if (!result.Ok) {
        printError(
            QStringLiteral("sin respuesta válida de la dirección %1 (función %2, registro %3) "
                           "tras %4 intento(s)")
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
