// movira-cli poll: one poll of one instrument with the settings of the
// program folder's Movira.ini, printed as one JSON object.

#include "cli_link.h"
#include "commands.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "acquisition/port_names.h"
#include "acquisition/serial_link.h"
#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"
#include "instruments/reading_catalog.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <array>
#include <cstdio>
#include <optional>

namespace {

QString pollUsage() {
    return QStringLiteral(
        "movira-cli poll [--home DIR] --instrument N [--port P] [--timeout MS] [--verbose]\n"
        "  Una consulta del instrumento con la configuración de <DIR>/MVdatos/Movira.ini;\n"
        "  escribe un objeto JSON: las lecturas tal como se guardan (valor_medido, "
        "set_point,\n"
        "  potencia, alarma_1 .. alarma_4), lo que muestra su panel (pantalla), "
        "errores_consulta\n"
        "  y en_falla.\n"
        "  --instrument N    número del instrumento\n"
        "  --home DIR        carpeta del programa (predeterminado: $MOVIRA_HOME o la del "
        "ejecutable)\n"
        "  --port P          nombre COM o ruta del dispositivo (predeterminado: el del "
        "archivo)\n"
        "  --timeout MS      tiempo de espera base en ms (predeterminado 500)\n"
        "  --verbose         diagnóstico del enlace en stderr\n"
        "  -h, --help        este texto");
}

int usage(const QString& error) {
    return usageError(pollUsage(), error);
}

// Keeps "not updated" apart from "shown blank": no value becomes null, an empty text becomes "".
QJsonValue caption(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The names of the seven readings, in the catalogue's order (VM, SP, Pot, AL1 .. AL4).
const std::array<QLatin1String, 7> ReadingNames{
    QLatin1String("valor_medido"), QLatin1String("set_point"), QLatin1String("potencia"),
    QLatin1String("alarma_1"),     QLatin1String("alarma_2"),  QLatin1String("alarma_3"),
    QLatin1String("alarma_4")};
// Names and catalogue entries are paired by position. This stops the build when their numbers
// differ, but it cannot notice a changed order, which would put readings under the wrong names.
static_assert(ReadingNames.size() == ReadingCatalog::Readings.size());

// Names such as valor_medido appear twice on purpose: inside "pantalla" as the panel's text, and
// at the top level as the reading. The loop goes through the catalogue's member pointers, so index
// 0 stores the first catalogue text as valor_medido and index 6 the last as alarma_4.
QJsonObject asJson(const PollResult& result) {
    const PanelReading& l = result.Panel;
    // What the panel shows; null where this poll left a display as it was.
    const QJsonObject shown{
        {QStringLiteral("valor_medido"), caption(l.valorActual)},
        {QStringLiteral("set_point"), caption(l.SetPoint)},
        {QStringLiteral("programa"), caption(l.NProg)},
        {QStringLiteral("segmento"), caption(l.NSeg)},
        {QStringLiteral("tiempo"), caption(l.Temp)},
        {QStringLiteral("potencia"), caption(l.StaticText1)},
        {QStringLiteral("alarma_1"), caption(l.Label4)},
    };
    QJsonObject o{
        {QStringLiteral("pantalla"), shown},
        {QStringLiteral("errores_consulta"), int(l.ErroresConsulta)},
        {QStringLiteral("en_falla"), l.EnFalla},
    };
    // The readings as they would be stored.
    for (std::size_t i = 0; i < ReadingNames.size(); ++i)
        o.insert(ReadingNames[i], result.Reading.*ReadingCatalog::Readings[i].text);
    return o;
}

} // namespace

// Returns 2 for a mistake in the arguments or an instrument that is not configured, and 1 when the
// line does not open. Once the poll has run the status is 0 whatever its outcome, so a script must
// read en_falla and errores_consulta to learn how it went.
int runPoll(const QStringList& args) {
    if (helpRequested(args)) return printUsage(pollUsage());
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
    // "poll" stands where the parser expects the program name, which it skips; without it the
    // first real argument would be lost.
    if (!p.parse(QStringList{QStringLiteral("poll")} + args)) return usage(parseError(p));
    if (!p.positionalArguments().isEmpty()) return usage(unexpectedArgument(p));
    if (!p.isSet(QStringLiteral("instrument"))) return usage(QStringLiteral("falta --instrument"));
    QString error;
    qint64 n = 0;
    // Rejects 0 and numbers above MaxInstruments before the file is read; the count in the file
    // narrows the range further below.
    if (!intOption(p, QStringLiteral("instrument"), 1, MaxInstruments, n, &error))
        return usage(error);
    // The default survives when --timeout is absent, because the && then skips intOption.
    qint64 timeout = 500;
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 0, 60000, timeout, &error))
        return usage(error);
    if (p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("movira.*.debug=true"));

    const QString home = homeOption(p);
    InstrumentModel model;
    // Must precede CargarIni, which finds the file through the model.
    model.RutaIni = iniPathFor(home);
    CargarIni(model);
    // Equality is refused too: with CantidadAparatos at 3, the highest number accepted is 2.
    if (n >= model.CantidadAparatos.load())
        return usage(QStringLiteral("el instrumento %1 no está configurado en %2 (%3 instrumentos)")
                         .arg(n)
                         .arg(model.RutaIni)
                         .arg(model.instrumentCount()));
    prepareInstrument(model, static_cast<int>(n));

    // A port on the command line replaces the configured one for this poll only; nothing here
    // writes it back to the file.
    const QString port =
        p.isSet(QStringLiteral("port")) ? p.value(QStringLiteral("port")) : model.Config.Puerto;
    // Declared before the session that is built on it, so it is destroyed after the session.
    TMoviraComm comm;
    comm.setTimeOuts(static_cast<qint32>(timeout));
    // The line opens, and the poll runs, exactly as in a run of the program.
    AcquisitionSession session(model, comm);
    QString warning;
    QObject::connect(&comm, &TMoviraComm::portWarning,
                     [&warning](const QString& text) { warning = text; });
    if (!session.openLine(port)) {
        // Shows the port as given and the device path it maps to, which helps when a COM name
        // leads to an unexpected device.
        printError(QStringLiteral("%1 (%2: %3)").arg(warning, port, portDevicePath(port, home)));
        session.closeLine();
        return 1;
    }
    // The result is held by value, so the line can be closed before the JSON is built and the port
    // is not kept busy while printing.
    const PollResult result = session.poll(static_cast<int>(n));
    session.closeLine();

    // The bytes need a named variable because constData below only points into them.
    const QByteArray json = QJsonDocument(asJson(result)).toJson(QJsonDocument::Compact);
    std::printf("%s\n", json.constData());
    return 0;
}
