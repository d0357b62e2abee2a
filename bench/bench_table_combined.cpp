// The combined table window over a large recording: opening it with the
// last row shown, a filter on a clicked cell, an order by a column, back to
// every row, and the CSV export of every row, with resident memory along the
// way.
//
//   bench_table_combined [--rows N]     (offscreen unless a display is set)

#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "tables/csv_export.h"
#include "tables/paged_table_model.h"
#include "tables/row_selection.h"
#include "tables/widgets/forma_tabla_comb.h"

#include "bench_memory.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>

namespace {

// Sets both the columns filled for each row and the instruments configured in the model, so the
// table and the window agree on which instruments exist.
constexpr int Instruments = 3;

// Rows as the recorder writes them for three instruments: every value of each.
void fill(TDatabase& db, int rows) {
    // The values bound for each row follow this order: date, time, then seven values for each
    // instrument. With three instruments that makes 2 + 3 * 7 = 23 values, so a change in what
    // combinedColumns returns needs the same change in the row loop below.
    QStringList columns = {QStringLiteral("Fecha"), QStringLiteral("Hora")};
    for (int n = 1; n <= Instruments; ++n) {
        // Names such as V_medido(Ins1) hold parentheses, which SQL accepts in a column name only
        // when it is quoted.
        for (const QString& c : TDatabase::combinedColumns(n))
            columns << TDatabase::quotedIdentifier(c);
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlDatabase conn = db.database();
    // One transaction holds every insert. Without it SQLite would commit each row by itself, and
    // filling a million rows would take far longer.
    conn.transaction();
    QSqlQuery q =
        db.prepare(QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
                       .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < rows; ++i) {
        // Rows are 5 seconds apart, so row 17280 is the first of 2 January (17280 * 5 = 86400).
        // UTC has no clock changes, so the times advance evenly.
        const QDateTime t = start.addSecs(5 * i);
        QVariantList values = {t.date().toString(Qt::ISODate),
                               t.time().toString(QStringLiteral("hh:mm:ss"))};
        for (int n = 1; n <= Instruments; ++n) {
            // The reading runs from 200.0 to 249.9. As 7 and 500 share no factor, each value comes
            // up once in any 500 consecutive rows: row 0 of instrument 1 gives 200.1, and row 100
            // of instrument 2 gives 702 % 500 = 202, so 220.2.
            values << QString::number(200.0 + ((i * 7 + n) % 500) / 10.0, 'f', 1)
                   << QStringLiteral("250.0") << QString::number(i % 100) << QStringLiteral("0")
                   << QStringLiteral("0") << QStringLiteral("100") << QStringLiteral("0");
        }
        TDatabase::run(q, values);
    }
    conn.commit();
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that line. A display or a platform already chosen is respected.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rows = 1000000;
    const QStringList args = app.arguments();
    // The loop stops one short of the end so that args[i + 1] exists; a trailing --rows with no
    // number is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows")) rows = args[i + 1].toInt();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    QFile::copy(QStringLiteral(MOVIRA_BIN_DIR "/Modelo.mod"), path);
    // QFile::copy carries the template's permissions over, so a read-only template would otherwise
    // give a database that cannot be filled.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    InstrumentModel model;
    // One more than the instruments in use, 4 here; the loop below sets entries 1 to 3 and leaves
    // entry 0 as it is.
    model.CantidadAparatos = Instruments + 1;
    model.ActualizarMemoria();
    for (int n = 1; n <= Instruments; ++n) {
        model.ArrayConfig[static_cast<std::size_t>(n)] = InstrumentModel::defaultArrayConfig(n);
        model.Gcombinada[static_cast<std::size_t>(n)].SetPointT = true;
    }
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
    std::printf("combined table of %d rows written in %.1f s; resident %.0f MiB\n", rows,
                msSince(t) / 1000.0, residentMiB());

    t.restart();
    auto* w = new TFormaTablaComb(ctx);
    w->show();
    // Handles the pending show and paint events before the clock is read, so the time includes the
    // first painting of the grid.
    app.processEvents();
    std::printf("open and show the last row: %.1f ms (target 1000 ms)\n", msSince(t));

    // Runs one action and prints its cost. repaint() paints at once where update() would only
    // queue it, so fetching and drawing the visible cells falls inside the measured time.
    const auto step = [&](const char* what, auto action) {
        t.restart();
        action();
        w->DBGrid1->viewport()->repaint();
        std::printf("%-40s %8.1f ms, %d rows shown; resident %.0f MiB\n", what, msSince(t),
                    w->Tabla->rowCount(), residentMiB());
    };
    // A reading that occurs in one row of 500.
    const QModelIndex cell = w->Tabla->index(w->Tabla->rowCount() - 1, 3);
    // The clicked cell is what the filter and the order below work on. With the default million
    // rows, its reading is shared by 2,000 of them.
    w->DBGrid1CellClick(cell);
    step("filter on a measured value", [&] { w->BotonFiltroClick(); });
    // The same handler called a second time takes the filter off, so the orders that follow run
    // over every row.
    step("remove the filter", [&] { w->BotonFiltroClick(); });
    step("order by that column", [&] { w->BotonOrdenClick(); });
    step("jump to the middle of the order",
         [&] { w->DBGrid1->scrollTo(w->Tabla->index(w->Tabla->rowCount() / 2, 3)); });
    // The click that picks the date column is made outside step, so it is not part of the time.
    w->DBGrid1CellClick(w->Tabla->index(0, 1));
    step("order by date", [&] { w->BotonOrdenClick(); });

    // The floor of an order: one scan and one sort of the million keys, the
    // rows discarded, in SQLite alone.
    t.restart();
    {
        // The cast makes the order numeric, as text would put '200.1' before '9.5'. A missing
        // value counts as 0, and Id settles ties between equal readings.
        QSqlQuery floor = db.exec(QStringLiteral(
            "SELECT count(*) FROM (SELECT COALESCE(CAST(\"V_medido(Ins1)\" AS REAL), 0) k, Id "
            "FROM Combinada ORDER BY 1, 2)"));
        floor.next();
    }
    std::printf("%-40s %8.1f ms (the floor of an order)\n", "scan and sort alone, in SQLite",
                msSince(t));

    // Every row of the grid's columns, as "Exportar CSV" writes them.
    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    QFile out(csv);
    out.open(QIODevice::WriteOnly);
    w->Tabla->clearSelection(); // every row, by key
    CsvExport::Source source;
    source.columns = w->Tabla->columnNames();
    source.titles = source.columns;
    // Statement and values come from the same selection, so both are taken after it is cleared and
    // must be passed on together.
    source.sql = w->Tabla->selection()->fullPassSql(source.columns);
    source.values = w->Tabla->selection()->fullPassValues();
    const double before = residentMiB();
    t.restart();
    const qint64 written = CsvExport::write(db, source, out);
    // Closing flushes what is still buffered, so the time covers the whole write and the size read
    // below is complete.
    out.close();
    std::printf(
        "CSV export of %lld rows: %.1f ms (target 5000 ms), %.1f MB written; resident %.0f MiB "
        "before, %.0f MiB after, peak of the process %.0f MiB\n",
        static_cast<long long>(written), msSince(t), double(QFile(csv).size()) / 1e6, before,
        residentMiB(), peakMiB());
    // The window works through ctx and the open database, so it is destroyed before the database
    // is closed.
    w->close();
    delete w;
    db.close();
    return 0;
}
