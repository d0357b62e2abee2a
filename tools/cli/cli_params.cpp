// movira-cli params: reads or writes the parameters of the catalogue (SP1 ..
// ST2) of one instrument configured in the program folder's Movira.ini, with
// the same decimals, checks and order as the properties dialog.

#include "cli_link.h"
#include "commands.h"
#include "write_permission.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/instrument_commands.h"
#include "acquisition/parameter_transfer.h"
#include "acquisition/port_names.h"
#include "acquisition/serial_link.h"
#include "config/access_gate.h"
#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"
#include "instruments/parameter_catalog.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdio>

namespace {

using PT = ParameterTransfer;

// The first line break matters: usageError prints only the text before it, so after a mistake the
// user sees the read form alone. The names come from the catalogue through %1, which keeps the
// help in step with it.
QString paramsUsage() {
    return QStringLiteral(
               "movira-cli params read --instrument N [--home DIR] [--port P] [--timeout MS] "
               "[--verbose]\n"
               "       movira-cli params write --instrument N [--home DIR] [--port P] "
               "[--timeout MS] [--verbose] [--password-file FILE] NOMBRE=VALOR...\n"
               "  Lee o escribe los parámetros de un instrumento configurado en "
               "<DIR>/MVdatos/Movira.ini (JSON).\n"
               "  NOMBRE: %1 (los habilitados);\n"
               "  VALOR: un número con \".\" como separador decimal; IN y DR enteros 0..3000;\n"
               "  ST1, ST2: OFF, ON o AUT.\n"
               "  --instrument N    número del instrumento\n"
               "  --home DIR        carpeta del programa (predeterminado: $MOVIRA_HOME o la del "
               "ejecutable)\n"
               "  --port P          nombre COM o ruta del dispositivo (predeterminado: el del "
               "archivo)\n"
               "  --timeout MS      tiempo de espera base en ms (predeterminado 500)\n"
               "  --verbose         diagnóstico del enlace en stderr\n"
               "  --password-file FILE  archivo con la contraseña de Ingenieria, si la "
               "configuración la tiene\n"
               "                    (o la variable MOVIRA_PASSWORD, o se pregunta en el "
               "terminal)\n"
               "  -h, --help        este texto")
        .arg(ParameterCatalog::keyList(QStringLiteral(" ")));
}

int usage(const QString& error) {
    return usageError(paramsUsage(), error);
}

// Compact output holds no line breaks, so a result is exactly one line on stdout. The temporary
// byte array lives until printf returns, which keeps constData valid.
void printJson(const QJsonObject& o) {
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
}

// What a command needs once the arguments and the file are read.
struct Job {
    InstrumentModel model;
    int n = 0;
    QString home;
    QString port;
    qint32 timeout = 500;
    PT::Settings settings;
};

// Opens the line as a run of the program does and runs work on it.
bool onTheLine(Job& job, const AcquisitionSession::LineWork& work) {
    // The result tells only whether the line opened and the work was handed over; whether the
    // instrument answered is in the object that work fills. Callers must look at that as well.
    TMoviraComm comm;
    comm.setTimeOuts(job.timeout);
    AcquisitionSession session(job.model, comm);
    QString warning;
    // Connected before openLine, because the reason for a failed opening arrives through this
    // signal and not through the return value.
    QObject::connect(&comm, &TMoviraComm::portWarning,
                     [&warning](const QString& text) { warning = text; });
    if (!session.openLine(job.port)) {
        printError(QStringLiteral("%1 (%2: %3)")
                       .arg(warning, job.port, portDevicePath(job.port, job.home)));
        session.closeLine();
        return false;
    }
    // With no run on, the work runs at once on this thread.
    session.submit(work);
    session.closeLine();
    return true;
}

int readCommand(Job& job) {
    PT::ReadResult r;
    const PT::Settings s = job.settings;
    // Capturing r by reference relies on onTheLine running the work before it returns; if the work
    // were queued for later, r would be read too early.
    if (!onTheLine(job, [&r, s](TMoviraComm& link, TPortHandle h) { r = PT::read(link, h, s); }))
        return 1;
    // One failed parameter makes the whole read fail: the failed names go to stderr and no partial
    // JSON is printed, so a script never takes half a list for a full one.
    if (!r.ok) {
        printError(QStringLiteral("sin respuesta válida de la dirección %1 al leer %2")
                       .arg(s.address)
                       .arg(r.failed.join(QStringLiteral(", "))));
        return 1;
    }
    QJsonArray list;
    for (int i = 0; i < PT::Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const PT::Parameter& p = s.parameters[k];
        // This skip must stay ahead of the dereference of r.raw below: a parameter that is not
        // enabled takes no part in the read, and its entry may hold no value.
        if (!p.enabled) continue;
        list.append(QJsonObject{{QStringLiteral("name"), PT::parameterName(i)},
                                {QStringLiteral("caption"), p.caption},
                                {QStringLiteral("register"), int(p.reg)},
                                {QStringLiteral("raw"), *r.raw[k]},
                                {QStringLiteral("text"), r.texts[k]}});
    }
    printJson({{QStringLiteral("instrument"), job.n},
               {QStringLiteral("address"), int(s.address)},
               {QStringLiteral("parameters"), list}});
    return 0;
}

// Goes from the cheapest check to the costliest: the arguments, the values, the password and last
// the line. Returns 2 for wrong arguments or refused values, AccessRefused without permission, 1
// when the line or the instrument fails, and 0 once the values are sent.
int writeCommand(Job& job, const QStringList& assignments, const QString& passwordFile) {
    if (assignments.isEmpty())
        return usage(QStringLiteral("nada que escribir: indique NOMBRE=VALOR"));
    PT::Values values;
    std::array<bool, PT::Count> named{};
    for (const QString& a : assignments) {
        // Cuts at the first equals sign. "SP1=12.5" gives eq = 3, the name SP1 and the value 12.5;
        // "=5" (eq = 0) and "SP1" (eq = -1) both end with i = -1 and are refused.
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const int i = eq > 0 ? PT::indexOf(a.left(eq).trimmed()) : -1;
        if (i < 0)
            return usage(QStringLiteral("«%1» no es NOMBRE=VALOR con un nombre conocido").arg(a));
        const auto k = static_cast<std::size_t>(i);
        // A repeated name is a mistake, not a correction: letting the last value win would hide a
        // typing error in a command that changes an instrument.
        if (named[k])
            return usage(QStringLiteral("%1 se indica dos veces").arg(PT::parameterName(i)));
        if (!job.settings.parameters[k].enabled)
            return usage(QStringLiteral("%1 no está habilitado para el instrumento %2 en %3")
                             .arg(PT::parameterName(i))
                             .arg(job.n)
                             .arg(job.model.RutaIni));
        named[k] = true;
        // Only the name is trimmed; the value keeps its spaces and any further equals sign, and
        // PT::check judges it as typed.
        values[k] = a.mid(eq + 1);
    }
    // Only the parameters named take part.
    PT::Settings s = job.settings;
    // This can only narrow the set, since a name that is not enabled was refused above. With SP1
    // and IN named, exactly those two flags stay true in the copy, and job.settings is left as it
    // was.
    for (std::size_t k = 0; k < PT::Count; ++k)
        s.parameters[k].enabled = named[k];
    // Values that are wrong whatever the instrument says are refused before the line opens.
    const QList<PT::Refusal> early = PT::check(s, values);
    // The refusals are printed together before leaving, so several wrong values can be corrected
    // in one go.
    if (!early.isEmpty()) {
        for (const PT::Refusal& r : early)
            printError(r.message);
        return usage(QStringLiteral("no se escribió nada"));
    }
    // Placed after the value checks so that nobody is asked for a password for a write that would
    // be refused anyway, and before onTheLine so that without permission the port is not even
    // opened.
    if (!writePermittedFor(
            storedPasswordFor(job.model.Config, static_cast<int>(LevelChoice::Ingenieria)),
            passwordFile))
        return AccessRefused;

    // r outlives the lambda that fills it by reference; s and values are copied into the lambda
    // and stay available here for the messages and the JSON.
    PT::WriteResult r;
    if (!onTheLine(job, [&r, s, values](TMoviraComm& link, TPortHandle h) {
            r = PT::write(link, h, s, values);
        }))
        return 1;
    switch (r.status) {
    // These refusals come from PT::write, after the checks made before opening have passed. The
    // status is 2, as for those, because the values are at fault and not the link.
    case PT::WriteResult::Status::Refused:
        for (const PT::Refusal& x : r.refused)
            printError(x.message);
        printError(QStringLiteral("no se escribió nada"));
        return 2;
    case PT::WriteResult::Status::Failed:
        for (const QString& f : r.failed) {
            // The failed list mixes parameter names with names of sensor registers. An index of -1
            // marks the second kind: the message then says "leer" instead of "escribir", and the
            // register is sensor1 for "Sensor" and sensor2 for any other name.
            const int i = PT::indexOf(f);
            const quint16 reg =
                i >= 0 ? s.parameters[static_cast<std::size_t>(i)].reg
                       : static_cast<quint16>(f == QLatin1String("Sensor") ? s.sensor1 : s.sensor2);
            printError(
                QStringLiteral("sin respuesta válida de la dirección %1 al %2 %3 (registro %4)")
                    .arg(s.address)
                    .arg(i >= 0 ? QStringLiteral("escribir") : QStringLiteral("leer"))
                    .arg(f)
                    .arg(reg));
        }
        if (!r.skipped.isEmpty())
            printError(QStringLiteral("no se escribieron, no se pudieron leer sus decimales: %1")
                           .arg(r.skipped.join(QStringLiteral(", "))));
        return 1;
    case PT::WriteResult::Status::Sent:
        break;
    }
    QJsonArray list;
    // Walks the indexes reported as written, not the ones asked for, and dereferences r.words for
    // those alone. "value" repeats the text typed, while "word" is the number from the write
    // result.
    for (int i : r.written) {
        const auto k = static_cast<std::size_t>(i);
        list.append(QJsonObject{{QStringLiteral("name"), PT::parameterName(i)},
                                {QStringLiteral("register"), int(s.parameters[k].reg)},
                                {QStringLiteral("value"), values[k]},
                                {QStringLiteral("word"), int(*r.words[k])}});
    }
    printJson({{QStringLiteral("instrument"), job.n},
               {QStringLiteral("address"), int(s.address)},
               {QStringLiteral("written"), list}});
    return 0;
}

} // namespace

int runParams(const QStringList& args) {
    if (helpRequested(args)) return printUsage(paramsUsage());
    // The action must be the first argument: "--instrument 3 read" is refused with "--instrument"
    // as an unknown action. With no arguments value(0) is empty and gets its own message.
    const QString action = args.value(0);
    if (action != QLatin1String("read") && action != QLatin1String("write"))
        return usage(action.isEmpty() ? QStringLiteral("falta read o write")
                                      : QStringLiteral("acción desconocida «%1»").arg(action));
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("home"), QStringLiteral("Carpeta del programa."), QStringLiteral("DIR")},
        {QStringLiteral("instrument"), QStringLiteral("Número del instrumento."),
         QStringLiteral("N")},
        {QStringLiteral("port"), QStringLiteral("Nombre COM o ruta del dispositivo."),
         QStringLiteral("P")},
        {QStringLiteral("timeout"), QStringLiteral("Tiempo de espera base en ms."),
         QStringLiteral("MS")},
        {QStringLiteral("verbose"), QStringLiteral("Diagnóstico del enlace en stderr.")},
    });
    const bool write = action == QLatin1String("write");
    // Registered for write alone, so read rejects --password-file as an unknown option.
    if (write) addPasswordOption(p);
    // The parser skips the first entry as the program name; "params" fills that place, and mid(1)
    // drops the action, already handled.
    if (!p.parse(QStringList{QStringLiteral("params")} + args.mid(1))) return usage(parseError(p));
    // For write the positional arguments are the assignments, so only read refuses them.
    if (!write && !p.positionalArguments().isEmpty()) return usage(unexpectedArgument(p));
    if (!p.isSet(QStringLiteral("instrument"))) return usage(QStringLiteral("falta --instrument"));
    QString error;
    qint64 n = 0;
    if (!intOption(p, QStringLiteral("instrument"), 1, MaxInstruments, n, &error))
        return usage(error);
    qint64 timeout = 500;
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 0, 60000, timeout, &error))
        return usage(error);
    if (p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("movira.*.debug=true"));

    Job job;
    job.n = static_cast<int>(n);
    job.timeout = static_cast<qint32>(timeout);
    job.home = homeOption(p);
    // The path has to be in the model before CargarIni, which receives nothing else to tell it
    // what to load.
    job.model.RutaIni = iniPathFor(job.home);
    CargarIni(job.model);
    // The count is an exclusive limit: with CantidadAparatos at 4, instruments 1 to 3 pass and 4
    // is refused. This must come before n is used as an index below.
    if (n >= job.model.CantidadAparatos.load())
        return usage(QStringLiteral("el instrumento %1 no está configurado en %2 (%3 instrumentos)")
                         .arg(n)
                         .arg(job.model.RutaIni)
                         .arg(job.model.instrumentCount()));
    prepareInstrument(job.model, job.n);
    job.port =
        p.isSet(QStringLiteral("port")) ? p.value(QStringLiteral("port")) : job.model.Config.Puerto;
    const auto k = static_cast<std::size_t>(n);
    // The arrays are indexed by the instrument number itself, with no subtraction of one.
    job.settings = PT::settingsFrom(job.model.Avanzadas1[k], job.model.Avanzadas2[k],
                                    instrumentTarget(job.model, job.n).Address);
    return write ? writeCommand(job, p.positionalArguments(),
                                p.value(QStringLiteral("password-file")))
                 : readCommand(job);
}
