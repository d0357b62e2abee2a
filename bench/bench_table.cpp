// The instrument table window over a large recording: how long opening it
// and showing the last row takes, how long taking in one new row takes (the
// recorder's refresh, repaint included), and whether memory grows while the
// grid is scrolled through the whole table.
//
//   bench_table [--rows N] [--refreshes K]     (offscreen unless a display is set)

#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "bench_memory.h"
#include "bench_stats.h"
#include "gui/mdi_child.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "tables/paged_table_model.h"
#include "tables/widgets/forma_base.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Binds three values per row and leaves the rest as constants in the SQL. Rows are one second
// apart from 2024-01-01 00:00:00, so the default 1,000,000 end at 2024-01-12 13:46:39; counting in
// UTC keeps daylight saving from repeating or skipping an hour. Valor_medido cycles every 500
// rows: i = 499 gives 249.9 and i = 500 gives 200.0 again.
void fill(TDatabase& db, int rows) {
    QSqlDatabase conn = db.database();
    // One transaction spans the whole loop; otherwise every insert would commit by itself.
    conn.transaction();
    QSqlQuery q = db.prepare(QStringLiteral(
        "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Set_point, Potencia, Alarma_1, "
        "Alarma_2, Alarma_3, Alarma_4) VALUES (?, ?, ?, '250.0', '45', '0', '0', '100', '0')"));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        const QDateTime t = start.addSecs(i);
        TDatabase::run(q, {t.date().toString(Qt::ISODate),
                           t.time().toString(QStringLiteral("hh:mm:ss")),
                           QString::number(200.0 + (i % 500) / 10.0, 'f', 1)});
    }
    conn.commit();
}

// The fixed date lies after every date of fill() up to 31,622,400 rows, the seconds in 2024.
// Appended rows share date and time and differ only in Valor_medido, which holds i.
void appendRow(TDatabase& db, int i) {
    db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Set_point, "
                           "Potencia, Alarma_1, Alarma_2, Alarma_3, Alarma_4) VALUES "
                           "('2025-01-01', '00:00:00', ?, '250.0', '45', '0', '0', '0', '0')"),
            {QString::number(i)});
}

// Counts nanoseconds so that refreshes shorter than a millisecond keep their fraction.
double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 1000000;
    int refreshes = 300;
    const QStringList args = app.arguments();
    // Stops one short of the end so that args[i + 1] exists; an option given last without a value
    // leaves the default.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows")) rows = args[i + 1].toInt();
        if (args[i] == QLatin1String("--refreshes")) refreshes = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path);
    // QFile::copy carries the template's permissions over, and the inserts need a writable file.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    InstrumentModel model;
    model.CantidadAparatos = 2;
    model.ActualizarMemoria();
    model.ArrayConfig[1] = InstrumentModel::defaultArrayConfig(1);
    TMoviraComm link;
    AcquisitionSession session(model, link);
    TDatabase db;
    TRecorder recorder(model, db);
    WindowRegistry windows;
    EventJournal journal(db);
    AppContext ctx{model, link, session, db, recorder, windows, journal};
    db.open(path);

    QElapsedTimer t;
    t.start();
    fill(db, rows);
    std::printf("table of %d rows written in %.1f s\n", rows, msSince(t) / 1000.0);
    // Taken after the fill, so memory used in writing the rows is not counted against the window.
    const double rssStart = residentMiB();

    std::vector<double> opens;
    TFormaBase* w = nullptr;
    // Five opens, the first also reported by itself as nothing is warmed up yet. The fifth window
    // stays open for the measurements below.
    for (int i = 0; i < 5; ++i) {
        t.restart();
        w = TFormaBase::open(ctx, 1, QStringLiteral("Horno"), nullptr);
        app.processEvents(); // shown and painted, last row in view
        opens.push_back(msSince(t));
        if (i < 4) {
            w->close();
            // processEvents() does not deliver deferred deletes, so they are sent here, outside
            // the timed part.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // BenchStats sorts its own copy, so opens.front() is still the first run. The median of five
    // is the third smallest.
    const BenchStats open(opens);
    std::printf(
        "open and show the last row: first %.1f ms, median %.1f ms, max %.1f ms (target 500 ms)\n",
        opens.front(), open.median(), open.max());

    std::vector<double> refresh;
    for (int i = 0; i < refreshes; ++i) {
        // Inserted before the clock restarts: only the refresh and its painting are timed.
        appendRow(db, i);
        t.restart();
        w->RefrescarTabla();
        // repaint() paints before it returns, whereas update() would leave the painting to a later
        // event, outside the timing.
        w->DBGrid1->viewport()->repaint();
        refresh.push_back(msSince(t));
    }
    // With 300 samples p99 has rank 297, the 298th smallest, so two refreshes may be slower.
    const BenchStats r(refresh);
    std::printf(
        "refresh after a new row (%zu): median %.2f ms, p99 %.2f ms, max %.2f ms (target 20 ms)\n",
        r.count(), r.median(), r.percentile(0.99), r.max());

    const double rssOpen = residentMiB();
    QScrollBar* bar = w->DBGrid1->verticalScrollBar();
    std::vector<double> jumps;
    for (int i = 0; i < 200; ++i) {
        t.restart();
        // bounded() excludes its upper limit, hence the + 1 to reach the last row too.
        bar->setValue(QRandomGenerator::global()->bounded(bar->maximum() + 1));
        w->DBGrid1->viewport()->repaint();
        jumps.push_back(msSince(t));
    }
    const BenchStats j(jumps);
    std::printf("jump to a random screenful (200): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                j.median(), j.percentile(0.99), j.max());
    std::printf(
        "resident memory: %.0f MiB before opening, %.0f MiB after the refreshes, %.0f MiB after "
        "the jumps; model blocks cached %d, statements run %d\n",
        rssStart, rssOpen, residentMiB(), w->Tabla->cachedBlocks(), w->Tabla->queriesRun());
    // The window goes before the database closes, and after its model's counters have been read.
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db.close();
    return 0;
}
