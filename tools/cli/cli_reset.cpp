// movira-cli reset: asks the recorder running for a program folder
// (movira-recorder) to clear an instrument's latched fault now, as the
// panel's reset button does in the program, instead of waiting for its next try.

#include "cli_link.h"
#include "commands.h"
#include "recorder_request.h"

#include "instruments/settings_records.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Sends one "reset N" line to the recorder of a program folder and turns its JSON reply into a
// printed line and an exit status. The argument checks come before askRecorder, so a badly written
// order ends in usageError without a recorder being contacted. After the request three failures
// are told apart in turn: no recorder found, a reply that is no usable JSON object, and a reply
// with an "error" member. What is left counts as success, and its "message" goes to standard
// output.
const char* const ResetUsage =
    "movira-cli reset --instrument N [--home DIR] [--timeout MS]\n"
    "  Pide al movira-recorder que corre para una carpeta del programa que reponga ya la\n"
    "  falla de comunicación del instrumento N: se consulta de nuevo desde el próximo\n"
    "  barrido y graba en su próximo turno.\n"
    "  --instrument N    número del instrumento (1 a 20)\n"
    "  --home DIR        carpeta del programa del registrador (predeterminado: "
    "$MOVIRA_HOME o la del ejecutable)\n"
    "  --timeout MS      cuánto esperar la respuesta (predeterminado 3000)\n"
    "  -h, --help        este texto\n"
    "Estado de salida: 0 repuesta (o no estaba en falla), 1 no hay registrador o N no es\n"
    "un instrumento de la carpeta, 2 orden mal escrita.";

} // namespace

int runReset(const QStringList& args) {
    const QString usage = QString::fromUtf8(ResetUsage);
    if (helpRequested(args)) return printUsage(usage);
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("instrument"), QStringLiteral("Número del instrumento."),
         QStringLiteral("N")},
        {QStringLiteral("home"), QStringLiteral("Carpeta del programa del registrador."),
         QStringLiteral("DIR")},
        {QStringLiteral("timeout"), QStringLiteral("Cuánto esperar la respuesta."),
         QStringLiteral("MS")},
    });
    // The parser takes the first entry of the list for the program name and skips it. Without
    // "reset" in front, the first real option would be lost.
    if (!p.parse(QStringList{QStringLiteral("reset")} + args))
        return usageError(usage, parseError(p));
    if (!p.positionalArguments().isEmpty()) return usageError(usage, unexpectedArgument(p));
    if (!p.isSet(QStringLiteral("instrument")))
        return usageError(usage, QStringLiteral("falta --instrument N"));
    QString error;
    qint64 instrument = 0;
    if (!intOption(p, QStringLiteral("instrument"), 1, MaxInstruments, instrument, &error))
        return usageError(usage, error);
    qint64 timeout = 3000;
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 1, 60000, timeout, &error))
        return usageError(usage, error);
    const QString home = homeOption(p);

    const RecorderAnswer answer =
        askRecorder(home, QStringLiteral("reset %1").arg(instrument), int(timeout));
    if (!answer.found) {
        printError(noRecorderText(home));
        return 1;
    }
    const QJsonObject reply = QJsonDocument::fromJson(answer.text).object();
    // Malformed or empty text gives a null document, whose object() is empty. A connection closed
    // without an answer, a reply cut short by the timeout and a plain {} therefore all end here.
    if (reply.isEmpty()) {
        printError(QStringLiteral("el registrador de %1 no respondió al pedido").arg(answer.path));
        return 1;
    }
    // The presence of the member decides, not its content.
    if (reply.contains(QStringLiteral("error"))) {
        printError(reply[QStringLiteral("error")].toString());
        return 1;
    }
    std::printf("%s\n", reply[QStringLiteral("message")].toString().toUtf8().constData());
    return 0;
}
