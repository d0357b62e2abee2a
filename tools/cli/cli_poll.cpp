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
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdio>
#include <optional>

namespace {

const char* const PollUsage =
    "movira-cli poll [--home DIR] --instrument N [--port P] [--timeout MS] [--verbose]";

QJsonValue caption(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject asJson(const PollResult& result) {
    const PanelReading& l = result.Panel;
    QJsonObject o{
        {QStringLiteral("valorActual"), caption(l.valorActual)},
        {QStringLiteral("SetPoint"), caption(l.SetPoint)},
        {QStringLiteral("NProg"), caption(l.NProg)},
        {QStringLiteral("NSeg"), caption(l.NSeg)},
        {QStringLiteral("Temp"), caption(l.Temp)},
        {QStringLiteral("StaticText1"), caption(l.StaticText1)},
        {QStringLiteral("Label4"), caption(l.Label4)},
        {QStringLiteral("ErroresConsulta"), int(l.ErroresConsulta)},
        {QStringLiteral("EnFalla"), l.EnFalla},
    };
    // The readings as stored: "ValorVM" .. "ValorAL4".
    for (const ReadingCatalog::Reading& r : ReadingCatalog::Readings)
        o.insert(QStringLiteral("Valor") + QLatin1String(r.key), result.Reading.*r.text);
    return o;
}

} // namespace

int runPoll(const QStringList& args) {
    QCommandLineParser p;
    p.addOptions({
        {QStringLiteral("home"), QStringLiteral("Program folder."), QStringLiteral("DIR")},
        {QStringLiteral("instrument"), QStringLiteral("Instrument number."), QStringLiteral("N")},
        {QStringLiteral("port"), QStringLiteral("COM name or device path (default: the file's)."),
         QStringLiteral("P")},
        {QStringLiteral("timeout"), QStringLiteral("Base time-out in ms (default 500)."),
         QStringLiteral("MS")},
        {QStringLiteral("verbose"), QStringLiteral("Diagnostics of the link on stderr.")},
    });
    if (!p.parse(QStringList{QStringLiteral("poll")} + args))
        return usageError(QString::fromLatin1(PollUsage), p.errorText());
    if (!p.positionalArguments().isEmpty())
        return usageError(
            QString::fromLatin1(PollUsage),
            QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    if (!p.isSet(QStringLiteral("instrument")))
        return usageError(QString::fromLatin1(PollUsage),
                          QStringLiteral("--instrument is required"));
    QString error;
    qint64 n = 0;
    if (!intOption(p, QStringLiteral("instrument"), 1, MaxInstruments, n, &error))
        return usageError(QString::fromLatin1(PollUsage), error);
    qint64 timeout = 500;
    if (p.isSet(QStringLiteral("timeout")) &&
        !intOption(p, QStringLiteral("timeout"), 0, 60000, timeout, &error))
        return usageError(QString::fromLatin1(PollUsage), error);
    if (p.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("movira.*.debug=true"));

    const QString home =
        p.isSet(QStringLiteral("home"))
            ? p.value(QStringLiteral("home"))
            : qEnvironmentVariable("MOVIRA_HOME", QCoreApplication::applicationDirPath());
    InstrumentModel model;
    model.RutaIni = iniPathFor(home);
    CargarIni(model);
    if (n >= model.CantidadAparatos.load())
        return usageError(QString::fromLatin1(PollUsage),
                          QStringLiteral("instrument %1 is not configured in %2 (%3 instruments)")
                              .arg(n)
                              .arg(model.RutaIni)
                              .arg(model.instrumentCount()));
    prepareInstrument(model, static_cast<int>(n));

    const QString port =
        p.isSet(QStringLiteral("port")) ? p.value(QStringLiteral("port")) : model.Config.Puerto;
    TMoviraComm comm;
    comm.setTimeOuts(static_cast<qint32>(timeout));
    // The line opens, and the poll runs, exactly as in a run of the program.
    AcquisitionSession session(model, comm);
    QString warning;
    QObject::connect(&comm, &TMoviraComm::portWarning,
                     [&warning](const QString& text) { warning = text; });
    if (!session.openLine(port)) {
        printError(QStringLiteral("%1 (%2: %3)").arg(warning, port, portDevicePath(port, home)));
        session.closeLine();
        return 1;
    }
    const PollResult result = session.poll(static_cast<int>(n));
    session.closeLine();

    const QByteArray json = QJsonDocument(asJson(result)).toJson(QJsonDocument::Compact);
    std::printf("%s\n", json.constData());
    return 0;
}
