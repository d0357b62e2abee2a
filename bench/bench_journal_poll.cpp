// What the journal costs a poll: a session acquires five programmers from
// movira-sim with TiempoScan 0 while alarm 2 of every instrument is switched
// on and off after each of its polls, first with nobody journaling, then with
// the event watcher and the journal on a database file, so every poll makes
// an event and the journal commits every 100 ms on this thread.
//
//   bench_journal_poll [--seconds S]
//
// Measured: the time between two readings (one poll of 14 reads, with its
// hand-overs). Its floor is 14 x (3 ms pause + 8 ms turn-around) = 154 ms.
// Target: the median with the journal within 5 % of the floor.

#include "bench_model.h"
#include "bench_simulator.h"
#include "bench_stats.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/event_watcher.h"
#include "acquisition/poll.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"
#include "storage/database.h"
#include "storage/event_journal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Instruments = 5;
constexpr double FloorMs = 14 * (3.0 + 8.0);

int argument(const QStringList& args, const QString& name, int def) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : def;
}

struct RunFigures {
    BenchStats polls;
    qint64 events = 0;
};

// One run of `seconds`; with a journal the watcher turns the alarm edges into events.
RunFigures run(const QString& device, QProcess& sim, int seconds, EventJournal* journal) {
    InstrumentModel m;
    prepareSessionProgrammers(m, Instruments, device, 0);
    TMoviraComm link;
    AcquisitionSession session(m, link);
    std::unique_ptr<EventWatcher> watcher;
    if (journal) watcher = std::make_unique<EventWatcher>(session, *journal);
    qint64 events = 0;
    if (journal)
        QObject::connect(journal, &EventJournal::appended, [&events] { ++events; });

    std::vector<double> gaps;
    std::vector<bool> alarmOn(Instruments + 1, false);
    QElapsedTimer clock;
    qint64 last = -1;
    QObject::connect(&session, &AcquisitionSession::reading,
                     [&](const PanelReading& panel, const StoredReading&) {
                         const qint64 now = clock.nsecsElapsed();
                         if (last >= 0) gaps.push_back(double(now - last) / 1e6);
                         last = now;
                         const int n = panel.Instrument;
                         if (n < 1 || n > Instruments) return;
                         alarmOn[std::size_t(n)] = !alarmOn[std::size_t(n)];
                         sim.write(QStringLiteral("set %1 4122=%2\n")
                                       .arg(n)
                                       .arg(alarmOn[std::size_t(n)] ? 1000 : 0)
                                       .toLatin1());
                     });
    clock.start();
    if (!session.start()) {
        std::fprintf(stderr, "bench_journal_poll: cannot open %s\n", qPrintable(device));
        return {BenchStats({}), 0};
    }
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    session.stop();
    if (journal) journal->flush();
    sim.readAllStandardOutput(); // the control answers
    return {BenchStats(gaps), events};
}

void print(const char* what, const RunFigures& f) {
    std::printf("%-26s %4zu polls  median %6.1f  p90 %6.1f  max %6.1f ms  floor %.0f ms, "
                "median +%.1f %%  events %lld\n",
                what, f.polls.count(), f.polls.median(), f.polls.percentile(0.9), f.polls.max(),
                FloorMs, (f.polls.median() / FloorMs - 1) * 100, static_cast<long long>(f.events));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argument(app.arguments(), QStringLiteral("--seconds"), 30);

    QProcess sim;
    const QString device = startSimulator(sim, programmerArgs(Instruments), "bench_journal_poll");
    if (device.isEmpty()) return 1;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.mdb"));
    if (!QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path)) return 1;
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TDatabase db;
    db.open(path);
    EventJournal journal(db, QStringLiteral("banco"));

    std::printf("%d programmers, TiempoScan 0, alarm 2 toggled after every poll, %d s a run\n",
                Instruments, seconds);
    const RunFigures without = run(device, sim, seconds, nullptr);
    print("without the journal", without);
    const RunFigures with = run(device, sim, seconds, &journal);
    print("with watcher and journal", with);
    std::printf("journal's median against the run without: %+.1f %%\n",
                (with.polls.median() / without.polls.median() - 1) * 100);
    sim.closeWriteChannel();
    sim.terminate();
    sim.waitForFinished();
    return with.events > 0 ? 0 : 1;
}
