// The combined chart over a large combined table: the full load of every row
// the combined table window shows (four series: the measured values of four
// instruments), wall and CPU time, the peak of resident memory, and a live
// append after it.
//
//   bench_chart_combined [--rows N]     (offscreen unless a display is set)

#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "charts/widgets/forma_graf_tab_com.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "tables/widgets/forma_tabla_comb.h"

#include "bench_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

// Both the INSERT in fill() and the instrument settings in main() are sized by this count, so
// changing it here keeps the filled columns and the configured instruments in step.
constexpr int Instruments = 4;

// Counts the time of every thread of the process. Only the difference between two calls means
// anything, and it can exceed the wall time when threads run at once.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Rows five seconds apart, every value of four instruments, in SQLite alone.
void fill(TDatabase& db, qint64 rows) {
    // columns and values grow side by side: the n-th expression fills the n-th column, so anything
    // added to one needs its partner in the other. The integer division turns the day over at x =
    // 17280 (17280 * 5 = 86400 s), where the time starts again at 00:00:00.
    QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
    QStringList values = {QStringLiteral("date('2020-01-01', '+' || (x * 5 / 86400) || ' days')"),
                          QStringLiteral("time(x * 5 % 86400, 'unixepoch')")};
    for (int n = 1; n <= Instruments; ++n) {
        // Each instrument must give as many names here as there are expressions below, seven, or
        // the INSERT is rejected.
        for (const QString& c : TDatabase::combinedColumns(n))
            columns << TDatabase::quotedIdentifier(c);
        // The shift of 700 per instrument keeps the four curves apart: at x = 0 instrument 1 gets
        // 20 + 700 / 10 = 90.0 and instrument 2 gets 160.0. Values stay between 20.0 and 519.9.
        values << QStringLiteral("printf('%.1f', 20 + ((x + %1) % 5000) / 10.0)").arg(n * 700)
               << QStringLiteral("'250.0'") << QStringLiteral("printf('%d', x % 101)")
               << QStringLiteral("CASE WHEN x % 600 < 60 THEN '100' ELSE '0' END")
               << QStringLiteral("'0'") << QStringLiteral("'0'") << QStringLiteral("'0'");
    }
    db.exec(QStringLiteral("BEGIN"));
    // The recursion starts with x = 0 and stops at rows - 1, so 3 rows give x = 0, 1, 2; the
    // starting row is inserted even for a count of 0. The two-argument arg() fills both places in
    // one pass, so the percent signs in the SQL expressions are not taken for placeholders.
    db.exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x + 1 < ?) INSERT INTO Combinada (%1) SELECT %2 FROM c")
                .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
            {rows});
    db.exec(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin as it is constructed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 rows = 1000000;
    const QStringList args = app.arguments();
    // Stopping one short of the end keeps args[i + 1] valid; a final --rows without a number is
    // ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows")) rows = args[i + 1].toLongLong();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path);
    // QFile::copy carries over the permissions of the template, so the copy is made writable
    // before the inserts.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    InstrumentModel model;
    model.CantidadAparatos = Instruments + 1;
    model.ActualizarMemoria();
    for (int n = 1; n <= Instruments; ++n)
        model.ArrayConfig[std::size_t(n)] = InstrumentModel::defaultArrayConfig(n);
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
    std::printf("combined table of %lld rows written in %.1f s; peak %.0f MiB\n",
                static_cast<long long>(rows), double(t.elapsed()) / 1000.0, peakMiB());

    auto* table = new TFormaTablaComb(ctx);
    windows.VentanaTablaComb = table;
    table->show();
    app.processEvents();
    const double peakBefore = peakMiB();

    t.restart();
    const double cpu = cpuSeconds();
    // The chart takes its rows from the table window's Tabla, so that window is created, shown and
    // given its events before the clock starts, and its own cost stays out of the figures.
    TFormaGrafTabCom* chart = TFormaGrafTabCom::open(ctx, table->Tabla, nullptr);
    auto* plot = chart->findChild<QCustomPlot*>(QStringLiteral("Chart1"));
    while (chart->loading())
        app.processEvents();
    app.processEvents();
    // The replot draws within the call, so the measured time includes at least one full drawing of
    // the loaded data.
    plot->replot();
    const double wall = double(t.nsecsElapsed()) / 1e9;
    // Sums the samples over all graphs, not the table rows: four series of 1 000 000 readings
    // would give 4 000 000.
    int points = 0;
    for (int i = 0; i < plot->graphCount(); ++i)
        points += plot->graph(i)->data()->size();
    std::printf("full load of %lld rows, %d series, %d points: %.2f s wall, %.2f s CPU "
                "(target 3 s); peak %.0f MiB (%.0f MiB before the chart; target 400 MiB)\n",
                static_cast<long long>(rows), plot->graphCount(), points, wall, cpuSeconds() - cpu,
                peakMiB(), peakBefore);

    // One reading of instrument 1 appended live, with its redraw.
    t.restart();
    // The date lies beyond the filled rows (1 000 000 of them end on 2020-02-27), which is what
    // forces a new last page. Only date, time and measured value are given; the other six fields
    // stay empty.
    chart->appendReading(1, {QStringLiteral("01/01/2099"),
                             QStringLiteral("00:00:00"),
                             QStringLiteral("42.0"),
                             {},
                             {},
                             {},
                             {},
                             {},
                             {}});
    plot->replot();
    std::printf("live append moving to a new last page, with the redraw: %.1f ms\n",
                double(t.nsecsElapsed()) / 1e6);

    // The chart was opened on the table's Tabla, so it closes first. The table window has no
    // parent and is deleted by hand, before the database closes.
    chart->closeChart();
    table->close();
    delete table;
    app.processEvents();
    db.close();
    return 0;
}
