// What trying a latched, silent instrument again costs the instruments that
// answer. A session acquires twenty programmers from movira-sim (all fourteen
// reads each, TiempoScan --scan-time), instrument 7 latched and silent; first
// without re-probing, then with one try every --interval seconds. The scan
// period is the time between two polls of instrument 1.
//
//   bench_reprobe [--seconds S] [--interval I] [--scan-time T]
//
// Target: the scans are longer by at most one failed read (its time-out and
// the link's quiet wait after it) per interval; a try takes its time from the
// pause between scans first.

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
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

constexpr int Instruments = 20;
constexpr int SilentInstrument = 7;

int argument(const QStringList& args, const QString& name, int def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : def;
}

void prepareModel(InstrumentModel& m, const QString& device, int scanTime) {
    prepareSessionProgrammers(m, Instruments, device, scanTime);
    // Latched as its first poll would latch it.
    m.Paneles[SilentInstrument].EnFalla = true;
}

struct Run {
    std::vector<double> periods; // ms between two polls of instrument 1
    int tries = 0;
    double seconds = 0;
};

// Acquires for `seconds` with tries every `interval` seconds (0: none).
Run acquire(AcquisitionSession& session, int interval, int seconds) {
    Run run;
    QElapsedTimer clock;
    qint64 last = -1;
    QSet<QString> tries;
    const auto watch =
        QObject::connect(&session, &AcquisitionSession::polled, [&](const PollResult& r) {
            if (r.Panel.Instrument != 1) return;
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0) run.periods.push_back(double(now - last) / 1e6);
            last = now;
            const QDateTime t = session.reprobe().lastTry(SilentInstrument);
            if (t.isValid()) tries.insert(t.toString(Qt::ISODateWithMs));
        });
    session.setReprobeInterval(interval);
    clock.start();
    if (!session.start()) return run;
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    session.stop();
    QObject::disconnect(watch);
    run.tries = int(tries.size());
    run.seconds = double(clock.elapsed()) / 1000.0;
    return run;
}

void print(const char* what, const Run& run) {
    const BenchStats s(run.periods);
    std::printf("%-22s %3zu scans  period median %7.1f  p90 %7.1f  max %7.1f ms  tries %d\n", what,
                s.count(), s.median(), s.percentile(0.9), s.max(), run.tries);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argument(app.arguments(), QStringLiteral("--seconds"), 60);
    const int interval = argument(app.arguments(), QStringLiteral("--interval"), 10);
    const int scanTime = argument(app.arguments(), QStringLiteral("--scan-time"), 0);

    QProcess sim;
    const QString device = startSimulator(sim,
                                          programmerArgs(Instruments)
                                              << QStringLiteral("--fault")
                                              << QStringLiteral("%1:silent").arg(SilentInstrument),
                                          "bench_reprobe");
    if (device.isEmpty()) return 1;
    InstrumentModel m;
    prepareModel(m, device, scanTime);
    TMoviraComm link;
    AcquisitionSession session(m, link);
    const double timeout = double(TMoviraComm::lateReplyGuardMs(link.TimeOuts()));
    std::printf("%d instruments, number %d latched and silent, TiempoScan %d, %d s a run; one "
                "read time-out %.0f ms\n",
                Instruments, SilentInstrument, scanTime, seconds, timeout);

    const Run off = acquire(session, 0, seconds);
    const Run on = acquire(session, interval, seconds);
    if (off.periods.empty() || on.periods.empty()) {
        std::fprintf(stderr, "bench_reprobe: no scans (cannot open %s?)\n", qPrintable(device));
        return 1;
    }
    print("re-probe off", off);
    const QByteArray label = QStringLiteral("re-probe every %1 s").arg(interval).toUtf8();
    print(label.constData(), on);

    // What the tries added: the scans' total beyond as many scans at the
    // median without tries, per interval of the run and per try.
    const double median = BenchStats(off.periods).median();
    const double total = std::accumulate(on.periods.begin(), on.periods.end(), 0.0);
    const double extra = total - median * double(on.periods.size());
    const double intervals = total / 1000.0 / interval;
    std::printf("added: %.1f ms per interval (%.2f intervals), %.1f ms per try; longest scan "
                "%.1f ms over the median without tries (one read time-out: %.0f ms)\n",
                extra / intervals, intervals, on.tries > 0 ? extra / on.tries : 0.0,
                BenchStats(on.periods).max() - median, timeout);
    sim.terminate();
    sim.waitForFinished();
    return 0;
}
