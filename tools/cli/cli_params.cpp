// movira-cli params: reads or writes the parameters of the catalogue (SP1 ..
// ST2) of one instrument configured in the program folder's Movira.ini, with
// the same decimals, checks and order as the properties dialog.

#include "cli_link.h"
#include "commands.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/instrument_commands.h"
#include "acquisition/parameter_transfer.h"
#include "acquisition/port_names.h"
#include "acquisition/serial_link.h"
#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"
#include "instruments/parameter_catalog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdio>

namespace {

using PT = ParameterTransfer;

QString paramsUsage() {
    return QStringLiteral(
               "movira-cli params read --instrument N [--home DIR] [--port P] [--timeout MS] "
               "[--verbose]\n"
               "       movira-cli params write --instrument N [--home DIR] [--port P] "
               "[--timeout MS] [--verbose] NAME=VALUE...\n"
               "  NAME: %1 (enabled ones);\n"
               "  VALUE: a number with \".\" as decimal separator; IN and DR integers 0..3000;\n"
               "  ST1, ST2: OFF, ON or AUT")
        .arg(ParameterCatalog::keyList(QStringLiteral(" ")));
}

int usage(const QString& error) {
    return usageError(paramsUsage(), error);
}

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
    TMoviraComm comm;
    comm.setTimeOuts(job.timeout);
    AcquisitionSession session(job.model, comm);
    QString warning;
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
    if (!onTheLine(job, [&r, s](TMoviraComm& link, TPortHandle h) { r = PT::read(link, h, s); }))
        return 1;
    if (!r.ok) {
        printError(QStringLiteral("no valid reply from address %1 reading %2")
                       .arg(s.address)
                       .arg(r.failed.join(QStringLiteral(", "))));
        return 1;
    }
    QJsonArray list;
    for (int i = 0; i < PT::Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const PT::Parameter& p = s.parameters[k];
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

int writeCommand(Job& job, const QStringList& assignments) {
    if (assignments.isEmpty()) return usage(QStringLiteral("nothing to write: give NAME=VALUE"));
    PT::Values values;
    std::array<bool, PT::Count> named{};
    for (const QString& a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const int i = eq > 0 ? PT::indexOf(a.left(eq).trimmed()) : -1;
        if (i < 0) return usage(QStringLiteral("'%1' is not NAME=VALUE with a known name").arg(a));
        const auto k = static_cast<std::size_t>(i);
        if (named[k]) return usage(QStringLiteral("%1 is given twice").arg(PT::parameterName(i)));
        if (!job.settings.parameters[k].enabled)
            return usage(QStringLiteral("%1 is not enabled for instrument %2 in %3")
                             .arg(PT::parameterName(i))
                             .arg(job.n)
                             .arg(job.model.RutaIni));
        named[k] = true;
        values[k] = a.mid(eq + 1);
    }
    // Only the parameters named take part.
    PT::Settings s = job.settings;
    for (std::size_t k = 0; k < PT::Count; ++k)
        s.parameters[k].enabled = named[k];
    // Values that are wrong whatever the instrument says are refused before the line opens.
    const QList<PT::Refusal> early = PT::check(s, values);
    if (!early.isEmpty()) {
        for (const PT::Refusal& r : early)
            printError(r.message);
        return usage(QStringLiteral("nothing was written"));
    }

    PT::WriteResult r;
    if (!onTheLine(job, [&r, s, values](TMoviraComm& link, TPortHandle h) {
            r = PT::write(link, h, s, values);
        }))
        return 1;
    switch (r.status) {
    case PT::WriteResult::Status::Refused:
        for (const PT::Refusal& x : r.refused)
            printError(x.message);
        printError(QStringLiteral("nothing was written"));
        return 2;
    case PT::WriteResult::Status::Failed:
        for (const QString& f : r.failed) {
            const int i = PT::indexOf(f);
            const quint16 reg =
                i >= 0 ? s.parameters[static_cast<std::size_t>(i)].reg
                       : static_cast<quint16>(f == QLatin1String("Sensor") ? s.sensor1 : s.sensor2);
            printError(QStringLiteral("no valid reply from address %1 %2 %3 (register %4)")
                           .arg(s.address)
                           .arg(i >= 0 ? QStringLiteral("writing") : QStringLiteral("reading"))
                           .arg(f)
                           .arg(reg));
        }
        if (!r.skipped.isEmpty())
            printError(QStringLiteral("not written, their decimals could not be read: %1")
                           .arg(r.skipped.join(QStringLiteral(", "))));
        return 1;
    case PT::WriteResult::Status::Sent:
        break;
    }
    QJsonArray list;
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
    const QString action = args.value(0);
    if (action == QLatin1String("--help") || action == QLatin1String("-h")) {
        std::printf("usage: %s\n", qPrintable(paramsUsage()));
        return 0;
    }
    if (action != QLatin1String("read") && action != QLatin1String("write"))
        return usage(action.isEmpty() ? QStringLiteral("read or write is required")
                                      : QStringLiteral("unknown action '%1'").arg(action));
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
    if (!p.parse(QStringList{QStringLiteral("params")} + args.mid(1))) return usage(p.errorText());
    const bool write = action == QLatin1String("write");
    if (!write && !p.positionalArguments().isEmpty())
        return usage(
            QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    if (!p.isSet(QStringLiteral("instrument")))
        return usage(QStringLiteral("--instrument is required"));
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
    job.home = p.isSet(QStringLiteral("home"))
                   ? p.value(QStringLiteral("home"))
                   : qEnvironmentVariable("MOVIRA_HOME", QCoreApplication::applicationDirPath());
    job.model.RutaIni = iniPathFor(job.home);
    CargarIni(job.model);
    if (n >= job.model.CantidadAparatos.load())
        return usage(QStringLiteral("instrument %1 is not configured in %2 (%3 instruments)")
                         .arg(n)
                         .arg(job.model.RutaIni)
                         .arg(job.model.instrumentCount()));
    prepareInstrument(job.model, job.n);
    job.port =
        p.isSet(QStringLiteral("port")) ? p.value(QStringLiteral("port")) : job.model.Config.Puerto;
    const auto k = static_cast<std::size_t>(n);
    job.settings = PT::settingsFrom(job.model.Avanzadas1[k], job.model.Avanzadas2[k],
                                    instrumentTarget(job.model, job.n).Address);
    return write ? writeCommand(job, p.positionalArguments()) : readCommand(job);
}
