// The "Eventos" window over a journal of a million events: how long opening
// it and showing the newest takes, how long a filter by instrument takes, and
// whether memory grows while the grid is scrolled through the whole journal.
//
//   bench_table_events [--events N] [--database FILE]   (offscreen unless a display is set)
//
// FILE is kept: made and filled when missing (bench_journal --database makes
// the same), else used as it is.

#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "bench_journal_fill.h"
#include "bench_memory.h"
#include "bench_stats.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "tables/widgets/event_table_model.h"
#include "tables/widgets/events_window.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Nanoseconds divided down to a double keep the fraction of a millisecond that elapsed() would
// drop.
double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 events = 1000000;
    QTemporaryDir dir;
    // The default lies in the temporary directory, so a run without --database always fills a new
    // journal and leaves nothing behind.
    QString path = dir.filePath(QStringLiteral("events.mdb"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--events")) events = args[i + 1].toLongLong();
        if (args[i] == QLatin1String("--database")) path = args[i + 1];
    }
    // Read before the copy, since the file exists from then on. It decides both the copying and
    // the filling, so --events has no effect on a database that is already there.
    const bool fresh = !QFile::exists(path);
    if (fresh) {
        QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    InstrumentModel model;
    model.CantidadAparatos = 21;
    model.ActualizarMemoria();
    TMoviraComm link;
    AcquisitionSession session(model, link);
    TDatabase db;
    TRecorder recorder(model, db);
    WindowRegistry windows;
    db.open(path);
    QElapsedTimer t;
    if (fresh) {
        t.start();
        fillJournal(db, events);
        std::printf("journal of %lld events written in %.1f s\n", static_cast<long long>(events),
                    msSince(t) / 1000.0);
    }
    EventJournal journal(db, QStringLiteral("banco"));
    AppContext ctx{model, link, session, db, recorder, windows, journal};
    // Taken after the journal is filled, so memory used by the filling is not counted as the
    // window's.
    const double rssStart = residentMiB();

    std::vector<double> opens;
    std::unique_ptr<EventsWindow> w;
    for (int i = 0; i < 5; ++i) {
        // The previous window is destroyed before the clock restarts. Otherwise its destruction
        // would be timed, and two windows would be alive at once during the assignment.
        w.reset();
        t.restart();
        w = std::make_unique<EventsWindow>(ctx);
        w->resize(1000, 700);
        w->show();
        app.processEvents(); // shown and painted, the newest at the top
        opens.push_back(msSince(t));
    }
    const BenchStats open(opens);
    // The first opening is printed apart from the median because it is the one that runs before
    // any cache is warm.
    std::printf("open and show the newest of %d rows: first %.1f ms, median %.1f ms, max %.1f ms "
                "(target 500 ms)\n",
                w->Model->rowCount(), opens.front(), open.median(), open.max());
    const double rssOpen = residentMiB();

    std::vector<double> filters;
    for (int i = 0; i < 5; ++i) {
        // Entries 1 to 5 are chosen in turn, so no filter repeats the one before it. The choice is
        // set before the clock restarts, and the time covers applyFilter and the painting. The row
        // count printed afterwards belongs to the last filter only.
        w->InstrumentChoice->setCurrentIndex(1 + i);
        t.restart();
        w->applyFilter();
        w->Grid->viewport()->repaint();
        filters.push_back(msSince(t));
    }
    const BenchStats f(filters);
    std::printf("filter by one instrument (%d rows): median %.1f ms, max %.1f ms\n",
                w->Model->rowCount(), f.median(), f.max());
    // Entry 0 brings every event back, so that the scroll bar spans the whole journal for the
    // jumps.
    w->InstrumentChoice->setCurrentIndex(0);
    w->applyFilter();

    QScrollBar* bar = w->Grid->verticalScrollBar();
    std::vector<double> jumps;
    for (int i = 0; i < 200; ++i) {
        t.restart();
        // bounded() excludes its upper limit, so the + 1 lets the last position come up too: a
        // maximum of 999 gives 0 to 999. The global generator is seeded anew for each run, so the
        // jumps differ between runs.
        bar->setValue(QRandomGenerator::global()->bounded(bar->maximum() + 1));
        // Painting at once puts the loading of the rows now in view inside the measured time.
        w->Grid->viewport()->repaint();
        jumps.push_back(msSince(t));
    }
    const BenchStats j(jumps);
    std::printf("jump to a random screenful (200): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                j.median(), j.percentile(0.99), j.max());
    std::printf("resident memory: %.0f MiB before opening, %.0f MiB open, %.0f MiB after the "
                "jumps\n",
                rssStart, rssOpen, residentMiB());
    // Left to itself, the unique_ptr would keep the window until main returns, after the database
    // is closed.
    w.reset();
    db.close();
    return 0;
}
