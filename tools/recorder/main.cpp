// movira-recorder: the program's acquisition without windows, for a machine
// that only records (started at boot by systemd). It polls and records as the
// main window does with the same program folder, logs one line per event on
// standard error, answers movira-cli status on a local socket and ends
// cleanly on SIGTERM or SIGINT.

#include "metrics_server.h"
#include "recorder_service.h"
#include "status_server.h"
#include "status_socket.h"

#include "config/close_signals.h"
#include "config/mqtt_settings.h"
#include "config/recorder_settings.h"
#include "storage/driver_notice_filter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int ExitFailure = 1; // the settings, the database, the port or the socket
constexpr int ExitUsage = 2;

const char* const Description =
    "Records the instruments of a Movira program folder without windows: the same\n"
    "Movira.ini, schedule, rows and fault latch as the program's \"Adquirir datos\".\n"
    "Every event (start, an instrument failing, latched or answering again, the\n"
    "port lost and back, a row that cannot be stored, the stop) is one line on\n"
    "standard error; under systemd the journal keeps them\n"
    "(journalctl -u movira-recorder). SIGTERM or SIGINT stop acquisition, every\n"
    "stored row committed, and end with status 0. Exit status 1: the settings, the\n"
    "database or the port cannot be opened (no retry; systemd restarts the unit),\n"
    "or another recorder runs for the folder; 2: bad arguments.\n"
    "An instrument whose fault latched is tried with one read every 30 s\n"
    "(--reprobe, or Reintentar in the [Registrador] section of Movira.ini; 0: never)\n"
    "and recorded again once it answers.\n"
    "movira-cli status --home DIR prints what a running recorder reads;\n"
    "movira-cli reset --instrument N --home DIR clears a latched fault now.\n"
    "--metrics 127.0.0.1:9187 serves its health figures for a metrics scraper at\n"
    "http://127.0.0.1:9187/metrics (off by default; only a port listens on the\n"
    "loopback address; name another address to listen beyond the machine).";

// One line, flushed at once: journald timestamps each line as it arrives.
void logLine(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

int usageError(const QString& text) {
    logLine(QStringLiteral("movira-recorder: ") + text);
    logLine(QStringLiteral("usage: movira-recorder --home DIR --database PATH (see --help)"));
    return ExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("movira-recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOVIRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("Program folder (MVdatos/Movira.ini, the Puertos section); default: "
                       "MOVIRA_HOME or the executable's folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("The database to record into (required), as movira --database takes it."),
        QStringLiteral("PATH"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Diagnostics of the link and the session too."));
    const QCommandLineOption metrics(
        QStringLiteral("metrics"),
        QStringLiteral("Serve GET /metrics over HTTP on ADDRESS:PORT (or PORT, on 127.0.0.1)."),
        QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption mqtt(
        QStringLiteral("mqtt"),
        QStringLiteral("Publish readings, rows and events on this MQTT broker for this run "
                       "(the [MQTT] section of Movira.ini gives the rest)."),
        QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption reprobe(
        QStringLiteral("reprobe"),
        QStringLiteral("Seconds between two tries of an instrument whose fault latched (0: never; "
                       "default: Reintentar in [Registrador] of Movira.ini, else 30)."),
        QStringLiteral("SECONDS"));
    parser.addOptions({home, database, verbose, metrics, mqtt, reprobe});
    if (!parser.parse(app.arguments())) return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("movira-recorder %s\n", MOVIRA_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.value(database).isEmpty())
        return usageError(QStringLiteral("--database is required"));
    MetricsAddress metricsAddress;
    QString metricsError;
    if (parser.isSet(metrics) &&
        !parseMetricsAddress(parser.value(metrics), metricsAddress, &metricsError))
        return usageError(metricsError);
    std::optional<MqttServer> mqttServer;
    if (parser.isSet(mqtt)) {
        mqttServer = parseMqttServer(parser.value(mqtt));
        if (!mqttServer)
            return usageError(QStringLiteral("--mqtt wants HOST or HOST:PORT, not '%1'")
                                  .arg(parser.value(mqtt)));
    }

    std::optional<int> reprobeSeconds;
    if (parser.isSet(reprobe)) {
        bool number = false;
        const int seconds = parser.value(reprobe).toInt(&number);
        if (!number || seconds < 0 || seconds > MaxReprobeSeconds)
            return usageError(QStringLiteral("--reprobe wants seconds from 0 to %1, not '%2'")
                                  .arg(MaxReprobeSeconds)
                                  .arg(parser.value(reprobe)));
        reprobeSeconds = seconds;
    }

    // The core's own diagnostics would repeat the event lines; --verbose adds them.
    // The server writer's warnings stay: they are the only lines that say when
    // rows go to the spool file and how many were replayed from it.
    QLoggingCategory::setFilterRules(parser.isSet(verbose)
                                         ? QStringLiteral("movira.*.debug=true")
                                         : QStringLiteral("movira.*=false\n"
                                                          "movira.database.server.warning=true\n"
                                                          "movira.database.server.critical=true"));

    // The database driver's own warnings during an outage become one line
    // of the server writer's instead of a burst of raw ones.
    DriverNoticeFilter::install();

    QString dir = parser.value(home);
    if (dir.isEmpty()) dir = qEnvironmentVariable("MOVIRA_HOME");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    dir = QDir(dir).absolutePath();
    QString target = parser.value(database);
    // A path is taken from where the recorder was started; a URL as it is.
    if (!target.contains(QStringLiteral("://"))) target = QFileInfo(target).absoluteFilePath();

    RecorderService service(dir, target, logLine);
    if (mqttServer) service.setMqttServer(*mqttServer);
    service.setReprobeInterval(reprobeSeconds.value_or(loadRecorderSettings(dir).Reintentar));
    // SIGTERM (systemd's stop), SIGINT (Ctrl+C) and SIGHUP end the run; one
    // that comes during the start is handled once the loop runs.
    CloseSignals closeSignals;
    bool ending = false;
    QObject::connect(&closeSignals, &CloseSignals::closeRequested, &app, [&] {
        if (ending) return; // a second signal while the stop waits for the worker
        ending = true;
        service.stop();
        QCoreApplication::exit(0);
    });
    StatusServer server([&service] { return service.status(); });
    server.setResetHandler([&service](int n) { return service.resetInstrument(n); });
    const QString socket = statusSocketPaths(dir).first();
    switch (server.listen(socket)) {
    case StatusServer::Listen::Ok:
        service.setStatusSocket(server.path());
        break;
    case StatusServer::Listen::InUse:
        logLine(QStringLiteral("Ya hay un registrador en marcha para la carpeta %1 (%2)")
                    .arg(dir, socket));
        return ExitFailure;
    case StatusServer::Listen::Failed:
        // Recording matters more than the status: it goes on without it.
        logLine(QStringLiteral("Sin socket de estado %1: %2").arg(socket, server.errorString()));
        break;
    }

    if (!service.start()) {
        logLine(service.failure());
        return ExitFailure;
    }
    // Listens once the run is on, so a scrape never sees a recorder that is not recording.
    MetricsServer metricsServer([&service] { return service.metrics().exposition(); });
    if (parser.isSet(metrics)) {
        if (metricsServer.listen(metricsAddress))
            logLine(QStringLiteral("Métricas en http://%1/metrics").arg(metricsServer.endpoint()));
        else
            // As with the status socket, recording goes on without it; the
            // scraper reports the target down.
            logLine(QStringLiteral("Sin métricas en %1:%2: %3")
                        .arg(metricsAddress.address.toString())
                        .arg(metricsAddress.port)
                        .arg(metricsServer.errorString()));
    }

    return app.exec();
}
