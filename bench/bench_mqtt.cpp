// A poll's time with MQTT publishing off and on: the session polls four
// instruments on movira-sim, records their rows into a copy of the template,
// and in alternate rounds an MqttPublisher follows it (readings, rows) to a
// real broker. The publisher's slots only queue, so the medians should match
// within a few per cent.
//
//   bench_mqtt --mqtt HOST:PORT [--polls N] [--rounds N]
//   (MOVIRA_MQTT_PORT from scripts/mqtt-test-server.sh is taken when --mqtt is missing)

#include "bench_model.h"
#include "bench_simulator.h"
#include "bench_stats.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "config/mqtt_settings.h"
#include "instruments/instrument_model.h"
#include "network/mqtt_publisher.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Serves three uses that must agree: the panels set up in the model, the programmers the simulator
// is started with, and the modulus of the polling rotation.
constexpr int Instruments = 4;

void prepareModel(InstrumentModel& m) {
    preparePolledProgrammers(m, Instruments);
    for (int n = 1; n <= Instruments; ++n)
        m.ArrayConfig[std::size_t(n)].Titulo = QStringLiteral("Horno %1").arg(n);
}

// Returns the argument that follows name, or def when name is missing or comes last: with `--polls
// 50` the result is "50", with a bare `--polls` at the end it is def.
QString argument(const QStringList& args, const QString& name, const QString& def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : def;
}

void print(const char* what, const BenchStats& s) {
    std::printf("%-16s min %7.2f  median %7.2f  p90 %7.2f  max %7.2f ms\n", what, s.min(),
                s.median(), s.percentile(0.9), s.max());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int polls = argument(args, QStringLiteral("--polls"), QStringLiteral("20")).toInt();
    const int rounds = argument(args, QStringLiteral("--rounds"), QStringLiteral("10")).toInt();
    // An explicit --mqtt wins over the environment variable, which holds only a port and so is
    // joined to the loopback address.
    QString broker = argument(args, QStringLiteral("--mqtt"), {});
    if (broker.isEmpty() && qEnvironmentVariableIsSet("MOVIRA_MQTT_PORT"))
        broker = QStringLiteral("127.0.0.1:") + qEnvironmentVariable("MOVIRA_MQTT_PORT");
    const auto server = parseMqttServer(broker);
    if (!server) {
        std::fprintf(stderr, "bench_mqtt: --mqtt HOST:PORT (or MOVIRA_MQTT_PORT) is needed\n");
        return 2;
    }

    QProcess sim;
    const QString device = startSimulator(sim, programmerArgs(Instruments), "bench_mqtt");
    if (device.isEmpty()) return 1;
    // Declared before the database and the publisher, so it is destroyed after them and the folder
    // is removed once both are gone.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("bench.mdb"));
    QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), database);
    // QFile::copy carries the template's permissions over, so a read-only template would give a
    // database the recorder cannot write to.
    QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    InstrumentModel m;
    prepareModel(m);
    TMoviraComm comm;
    comm.setRetries(0);
    TDatabase db;
    db.open(database);
    TRecorder recorder(m, db);
    AcquisitionSession session(m, comm);
    session.setRecorder(&recorder);
    if (!session.openLine(device)) {
        std::fprintf(stderr, "bench_mqtt: cannot open %s\n", qPrintable(device));
        return 1;
    }
    session.prepareRun();

    MqttSettings settings;
    settings.Habilitado = true;
    settings.Servidor = server->host;
    settings.Puerto = server->port;
    settings.Estacion = QStringLiteral("bench");
    MqttPublisher publisher(settings, dir.filePath(QStringLiteral("cola.db")));
    QElapsedTimer wait;
    wait.start();
    // The wait runs the event loop of this thread so that events can be delivered meanwhile, and
    // gives up after ten seconds.
    while (!publisher.connected() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!publisher.connected()) {
        std::fprintf(stderr, "bench_mqtt: no broker at %s: %s\n", qPrintable(broker),
                     qPrintable(publisher.problem()));
        return 1;
    }
    std::printf("device %s, broker %s, %d rounds of %d polls off and %d on\n", qPrintable(device),
                qPrintable(broker), rounds, polls, polls);

    std::vector<double> off, on;
    int n = 0;
    // Even rounds run with publishing off and odd ones with it on, so slow drift falls on both
    // sides: 10 rounds of 20 polls give 200 samples each.
    for (int round = 0; round < rounds * 2; ++round) {
        const bool publishing = round % 2 == 1;
        if (publishing) publisher.follow(session, m);
        else QObject::disconnect(&session, nullptr, &publisher, nullptr);
        for (int i = 0; i < polls; ++i) {
            // Goes 1, 2, 3, 4, 1 and carries on across rounds, so a poll count that is not a
            // multiple of four still takes the instruments in turn.
            n = n % Instruments + 1;
            m.Paneles[std::size_t(n)].Grabar = true; // a row whenever the stamp allows
            QElapsedTimer t;
            t.start();
            session.poll(n);
            (publishing ? on : off).push_back(double(t.nsecsElapsed()) / 1e6);
            // Runs after the time is taken, so events queued by the poll are handled outside its
            // measurement; slots called directly during the poll are inside it.
            QCoreApplication::processEvents();
        }
    }
    session.closeLine();
    const BenchStats sOff(off), sOn(on);
    print("publishing off", sOff);
    print("publishing on", sOn);
    // Medians of 154.00 ms off and 155.54 ms on print +1.00 %.
    std::printf("median on / off: %+.2f %%\n", (sOn.median() / sOff.median() - 1) * 100);
    // Gives the publisher up to five seconds before the remaining rows are counted; the medians
    // are already taken, so this wait does not touch them.
    publisher.waitIdle(5000);
    std::printf("queued after the run: %d\n", publisher.queuedRows());
    sim.terminate();
    // Lets the simulator exit before its QProcess is destroyed, which would otherwise kill it.
    sim.waitForFinished();
    return 0;
}
