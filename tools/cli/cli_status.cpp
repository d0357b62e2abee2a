// movira-cli status: asks the recorder running for a program folder
// (movira-recorder) what it reads and stores, and prints its JSON answer, or
// with --text the same figures as lines for a person.

#include "cli_link.h"
#include "commands.h"
#include "recorder_request.h"
#include "status_socket.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Asks the recorder for "status" and lets statusAnswerText accept or refuse the answer before
// anything is printed. The accepted text goes out as it is, or with --text is parsed and handed to
// readableStatus, which joins the station block of stationLines with one instrumentLine per entry
// of "instruments". The formatters read members by key with Qt's defaults, so a missing one shows
// as zero, false or empty text instead of stopping the output.
const char* const StatusUsage =
    "movira-cli status [--home DIR] [--timeout MS] [--text]\n"
    "  Lo que lee y guarda el movira-recorder que corre para una carpeta del programa "
    "(JSON).\n"
    "  --text            en líneas legibles: la estación y una línea por instrumento\n"
    "  --home DIR        carpeta del programa del registrador (predeterminado: "
    "$MOVIRA_HOME o la del ejecutable)\n"
    "  --timeout MS      cuánto esperar la respuesta (predeterminado 3000)\n"
    "  -h, --help        este texto";

// The choices are UTF-8 literals with accented letters, such as "en línea", so they are decoded
// with fromUtf8.
QString yesNo(bool value, const char* yes, const char* no) {
    return QString::fromUtf8(value ? yes : no);
}

// Builds the station block from two levels of the answer: the counters come from the nested
// "health" object, while the state flags, port, database, reader wait and retry interval sit at
// the top level.
QString stationLines(const QJsonObject& status) {
    const QJsonObject h = status[QStringLiteral("health")].toObject();
    const qint64 polls = h[QStringLiteral("polls")].toInteger();
    const double sum = h[QStringLiteral("pollSecondsSum")].toDouble();
    QString text =
        QStringLiteral("Registrador: %1, %2; puerto %3; desde %4\n")
            .arg(yesNo(status[QStringLiteral("running")].toBool(), "en marcha", "detenido"),
                 yesNo(status[QStringLiteral("online")].toBool(), "en línea", "fuera de línea"),
                 status[QStringLiteral("port")].toString(),
                 h[QStringLiteral("startTime")].toString());
    text += QStringLiteral("Base de datos: %1; %2 errores al grabar; %3 filas en espera "
                           "(spool); %4 mensajes MQTT en cola\n")
                .arg(status[QStringLiteral("database")].toString())
                .arg(h[QStringLiteral("databaseErrors")].toInteger())
                .arg(h[QStringLiteral("spoolDepth")].toInteger())
                .arg(h[QStringLiteral("mqttQueueDepth")].toInteger());
    // Only while a table of the station refuses rows: its rows wait meanwhile.
    if (const qint64 blocked = h[QStringLiteral("blockedTables")].toInteger(); blocked > 0) {
        // The number printed is blockedTables, not the length of this list. If the names are
        // missing, the line still appears, with empty brackets.
        QStringList names;
        for (const QJsonValue& v : h[QStringLiteral("blockedTableNames")].toArray())
            names << v.toString();
        text += QStringLiteral("Tablas que no se pueden grabar: %1 (%2); %3 filas retenidas en "
                               "espera\n")
                    .arg(blocked)
                    .arg(names.join(QStringLiteral(", ")))
                    .arg(h[QStringLiteral("heldRows")].toInteger());
    }
    // Only while a reader holds the file: rows wait for it to let go.
    const QJsonObject wait = status[QStringLiteral("readerWait")].toObject();
    // Without a "readerWait" member the object is empty, rows is 0 and the line is left out.
    if (const qint64 rows = wait[QStringLiteral("rows")].toInteger(); rows > 0)
        text += QStringLiteral("Filas que esperan a que un lector deje la base de datos: %1 "
                               "(desde %2)\n")
                    .arg(rows)
                    .arg(wait[QStringLiteral("since")].toString());
    // The mean is the summed seconds divided by the polls: 12.5 s over 50 polls prints 0.250.
    // Before the first poll it is given as 0, since 0/0 would print as nan.
    text += QStringLiteral("Consultas: %1, %2 s de media\n")
                .arg(polls)
                .arg(polls > 0 ? sum / double(polls) : 0.0, 0, 'f', 3);
    const int reprobe = status[QStringLiteral("reprobeSeconds")].toInt();
    // A missing or non-numeric reprobeSeconds reads as 0 and so is reported as no retries.
    text += reprobe > 0
                ? QStringLiteral("Instrumentos en falla: se reintentan cada %1 s\n").arg(reprobe)
                : QStringLiteral("Instrumentos en falla: no se reintentan\n");
    return text;
}

// A latched instrument says when it was last tried, when it has been.
QString latchedState(const QJsonObject& i) {
    const QString lastTry = i[QStringLiteral("lastTry")].toString();
    return lastTry.isEmpty() ? QStringLiteral("EN FALLA")
                             : QStringLiteral("EN FALLA (último reintento %1)").arg(lastTry);
}

QString instrumentLine(const QJsonObject& i) {
    // The latched state is tested first, so an instrument that is both latched and disabled shows
    // EN FALLA. A missing "enabled" reads as false and gives "deshabilitado".
    QString state = i[QStringLiteral("latched")].toBool()    ? latchedState(i)
                    : !i[QStringLiteral("enabled")].toBool() ? QStringLiteral("deshabilitado")
                                                             : QStringLiteral("consultando");
    // Each single arg call fills the lowest-numbered marker still left, so the calls must follow
    // the order of the numbers in the text. The last call takes four strings and fills %9 to %12
    // together. VM, SP and Pot are read as strings; a JSON number in one of them would print as
    // nothing.
    return QStringLiteral("Instrumento %1 «%2» (dirección %3): %4; %5 consultas, %6 lecturas "
                          "fallidas, última lectura buena hace %7 s, %8 filas grabadas; VM %9 "
                          "SP %10 Pot %11 (%12)\n")
        .arg(i[QStringLiteral("n")].toInt())
        .arg(i[QStringLiteral("title")].toString())
        .arg(i[QStringLiteral("address")].toInt())
        .arg(state)
        .arg(i[QStringLiteral("polls")].toInteger())
        .arg(i[QStringLiteral("failedReads")].toInteger())
        .arg(i[QStringLiteral("lastGoodAgeSeconds")].toDouble(), 0, 'f', 1)
        .arg(i[QStringLiteral("rows")].toInteger())
        .arg(i[QStringLiteral("VM")].toString().trimmed(), i[QStringLiteral("SP")].toString().trimmed(),
             i[QStringLiteral("Pot")].toString().trimmed(), i[QStringLiteral("time")].toString());
}

// The instrument lines keep the order of the array. With no "instruments" the text is the station
// block alone.
QString readableStatus(const QJsonObject& status) {
    QString text = stationLines(status);
    for (const QJsonValue& v : status[QStringLiteral("instruments")].toArray())
        text += instrumentLine(v.toObject());
    return text;
}

} // namespace

int runStatus(const QStringList& args) {
    const QString usage = QString::fromUtf8(StatusUsage);
    if (helpRequested(args)) return printUsage(usage);
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("home"), QStringLiteral("Carpeta del programa del registrador."),
         QStringLiteral("DIR")},
        {QStringLiteral("timeout"), QStringLiteral("Cuánto esperar la respuesta."),
         QStringLiteral("MS")},
        {QStringLiteral("text"), QStringLiteral("En líneas legibles.")},
    });
    if (!p.parse(QStringList{QStringLiteral("status")} + args))
        return usageError(usage, parseError(p));
    if (!p.positionalArguments().isEmpty()) return usageError(usage, unexpectedArgument(p));
    QString error;
    qint64 timeout = 3000;
    // intOption runs only when the option was given, so 3000 stands otherwise. The upper limit of
    // 60000 also keeps the later cast to int free of loss.
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 1, 60000, timeout, &error))
        return usageError(usage, error);
    const QString home = homeOption(p);

    const RecorderAnswer answer = askRecorder(home, QStringLiteral("status"), int(timeout));
    if (!answer.found) {
        printError(noRecorderText(home));
        return 1;
    }
    QString why;
    // An empty optional means the answer is no usable status, and why then carries the reason
    // shown in the message. shown may be dereferenced only after the check below.
    const std::optional<QByteArray> shown = statusAnswerText(answer.text, why);
    if (!shown) {
        printError(
            QStringLiteral("el registrador de %1 no dio su estado (%2)").arg(answer.path, why));
        return 1;
    }
    // The readable form is made from *shown, not from answer.text, so both outputs rest on the
    // same accepted text. The JSON form is printed without adding an end of line.
    if (p.isSet(QStringLiteral("text")))
        std::printf("%s",
                    readableStatus(QJsonDocument::fromJson(*shown).object()).toUtf8().constData());
    else
        std::printf("%s", shown->constData());
    return 0;
}
