// Times the poll of one instrument with all fourteen reads, and the scan of
// twenty instruments, against movira-sim on a pseudo-terminal.
//
//   bench_poll [--polls N] [--scans N]
//
// The floor of one poll is 14 x (3 ms pause + 8 ms turn-around) = 154 ms.

#include "bench_model.h"
#include "bench_simulator.h"
#include "bench_stats.h"

#include "acquisition/acquisition.h"
#include "acquisition/poll.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int Instruments = 20;
constexpr double FloorMs = 14 * (3.0 + 8.0);

void print(const char* what, const BenchStats& s, double floor) {
    std::printf("%-28s min %7.1f  median %7.1f  p90 %7.1f  max %7.1f  mean %7.1f ms", what, s.min(),
                s.median(), s.percentile(0.9), s.max(), s.mean());
    if (floor > 0)
        std::printf("   floor %.0f ms, median +%.1f %%", floor, (s.median() / floor - 1) * 100);
    std::printf("\n");
}

int argument(const QStringList& args, const QString& name, int def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : def;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int polls = argument(app.arguments(), QStringLiteral("--polls"), 100);
    const int scans = argument(app.arguments(), QStringLiteral("--scans"), 5);

    QProcess sim;
    const QString device = startSimulator(sim, programmerArgs(Instruments), "bench_poll");
    if (device.isEmpty()) return 1;

    InstrumentModel m;
    preparePolledProgrammers(m, Instruments);
    TMoviraComm comm;
    comm.setRetries(0);
    m.EstadoPuerto = comm.OpenPort(device);
    if (!m.EstadoPuerto.Open) {
        std::fprintf(stderr, "bench_poll: cannot open %s\n", qPrintable(device));
        return 1;
    }
    std::printf("device %s, %d polls, %d scans of %d instruments\n", qPrintable(device), polls,
                scans, Instruments);

    // One transaction alone: its floor is the 8 ms turn-around.
    std::vector<double> readings;
    int failures = 0;
    for (int i = 0; i < polls * 2; ++i) {
        QElapsedTimer t;
        t.start();
        failures += comm.ReadFn3(m.EstadoPuerto.Handle, 1, 4096, 0, true).Ok ? 0 : 1;
        readings.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    print("one read (ReadFn3)", BenchStats(readings), 8.0);

    // One instrument, polled back to back.
    std::vector<double> times;
    for (int i = 0; i < polls; ++i) {
        m.AparatoConsultado = 1;
        QElapsedTimer t;
        t.start();
        const PanelReading l = Consultar(m, comm).Panel;
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        failures += l.ErroresConsulta;
    }
    print("poll, 14 reads", BenchStats(times), FloorMs);

    // Twenty instruments in a row, as one scan.
    std::vector<double> scanCount;
    for (int s = 0; s < scans; ++s) {
        QElapsedTimer t;
        t.start();
        for (int n = 1; n <= Instruments; ++n) {
            m.AparatoConsultado = quint16(n);
            failures += Consultar(m, comm).Panel.ErroresConsulta;
        }
        scanCount.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    print("scan of 20, direct", BenchStats(scanCount), FloorMs * Instruments);

    // The same through the worker, which hands every poll to this thread:
    // the time between the starts of two scans with TiempoScan 0.
    std::vector<double> starts;
    QElapsedTimer clock;
    clock.start();
    m.Config.TiempoScan = 0;
    m.Adquiriendo = true;
    TAdquirirThread worker(m, [&](int n) {
        if (n == 1) starts.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (int(starts.size()) > scans) {
            m.Adquiriendo = false;
            return;
        }
        failures += Consultar(m, comm).Panel.ErroresConsulta;
    });
    QObject::connect(&worker, &QThread::finished, &app, &QCoreApplication::quit);
    worker.startRun();
    app.exec();
    std::vector<double> worker_scans;
    for (std::size_t i = 1; i < starts.size(); ++i)
        worker_scans.push_back(starts[i] - starts[i - 1]);
    print("scan of 20, worker", BenchStats(worker_scans), FloorMs * Instruments);

    // The hand-over alone: scans whose polls do nothing.
    {
        std::vector<double> emptyScans;
        int counter = 0;
        m.Adquiriendo = true;
        QElapsedTimer t;
        TAdquirirThread idle(m, [&](int n) {
            if (n == 1) {
                if (counter > 0) emptyScans.push_back(double(t.nsecsElapsed()) / 1e6 / Instruments);
                t.start();
                if (++counter > 200) m.Adquiriendo = false;
            }
        });
        QObject::connect(&idle, &QThread::finished, &app, &QCoreApplication::quit);
        idle.startRun();
        app.exec();
        print("hand-over to the GUI thread", BenchStats(emptyScans), 0);
    }

    m.EstadoPuerto = comm.ClosePort(m.EstadoPuerto.Handle);
    sim.terminate();
    sim.waitForFinished();
    std::printf("failed reads: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
