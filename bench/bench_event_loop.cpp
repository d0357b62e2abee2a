// The responsiveness of the thread that runs the windows while a session
// acquires twenty instruments from movira-sim, one of them silent: a 10 ms
// timer on that thread and how late each tick comes. Then the CPU the process
// uses while every instrument is latched (nothing to poll).
//
//   bench_event_loop [--seconds S]
//
// Targets: lateness p99 <= 50 ms and max <= 100 ms; with every instrument
// latched, under 2 % of a core.

#include "bench_model.h"
#include "bench_simulator.h"
#include "bench_stats.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Instruments = 20;
constexpr int SilentInstrument = 7;
constexpr int TickMs = 10;

int argument(const QStringList& args, const QString& name, int def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : def;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Lateness of every tick of a TickMs timer over `seconds`, in ms.
std::vector<double> tickLateness(int seconds) {
    std::vector<double> late;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(TickMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max(0.0, double(now - last) / 1e6 - TickMs));
        last = now;
    });
    clock.start();
    timer.start();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    return late;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argument(app.arguments(), QStringLiteral("--seconds"), 20);

    QProcess sim;
    const QString device = startSimulator(sim,
                                          programmerArgs(Instruments)
                                              << QStringLiteral("--fault")
                                              << QStringLiteral("%1:silent").arg(SilentInstrument),
                                          "bench_event_loop");
    if (device.isEmpty()) return 1;

    InstrumentModel m;
    prepareSessionProgrammers(m, Instruments, device, 1);
    TMoviraComm link;
    AcquisitionSession session(m, link);
    int polls = 0;
    QObject::connect(&session, &AcquisitionSession::reading, [&polls] { ++polls; });
    if (!session.start()) {
        std::fprintf(stderr, "bench_event_loop: cannot open %s\n", qPrintable(device));
        return 1;
    }
    std::printf("%d instruments, number %d silent, %d s\n", Instruments, SilentInstrument, seconds);
    const BenchStats late(tickLateness(seconds));
    std::printf("timer lateness (%zu ticks of %d ms): median %.2f  p99 %.2f  max %.2f ms; "
                "%d polls shown\n",
                late.count(), TickMs, late.median(), late.percentile(0.99), late.max(), polls);

    // Every instrument latched: the worker finds nothing to poll.
    for (int n = 1; n <= Instruments; ++n)
        m.Paneles[std::size_t(n)].EnFalla = true;
    m.Config.TiempoScan = 0;
    QTimer::singleShot(2000, qApp, &QCoreApplication::quit); // the current scan ends
    QCoreApplication::exec();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpu = processCpuSeconds() - cpuBefore;
    std::printf("every instrument latched, TiempoScan 0: %.2f %% of a core over %.1f s\n",
                100.0 * cpu / (double(wall.elapsed()) / 1000.0), double(wall.elapsed()) / 1000.0);
    session.stop();
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
