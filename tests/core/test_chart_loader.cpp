// The chart's full load over a real SQLite file made from the template:
// rows in Id order through the one connection, the points per series, a row
// that fails, the checkpoints every 50 plotted rows, steps that give the
// event loop its turn, and a connection that closes during the load.
#include "charts/chart_loader.h"
#include "charts/chart_time.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "support/test_paths.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// dir is declared before db, so destruction runs the other way round: the database object goes
// first, and only then is the directory with its file removed.
struct Fixture {
    QTemporaryDir dir;
    TDatabase db;

    // Copies the template into the temporary directory and opens the copy, so that a test never
    // writes to the template. The result is false when the copy or the opening fails, and callers
    // must check it before using db.
    bool open() {
        const QString path = dir.filePath(QStringLiteral("base.mdb"));
        if (!QFile::copy(binPath(QStringLiteral("Modelo.mod")), path)) return false;
        db.open(path);
        return db.isOpen();
    }

    // row must hold nine texts in the order of the columns named here. Id is left out, so the
    // database numbers the rows as they are inserted. The table name goes in through arg because
    // SQL cannot bind a name; the values are bound.
    void insert(int n, const QStringList& row) {
        db.exec(QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Set_point, Potencia, "
                               "Alarma_1, Alarma_2, Alarma_3, Alarma_4) VALUES (?,?,?,?,?,?,?,?,?)")
                    .arg(TDatabase::instrumentTable(n)),
                QVariantList(row.begin(), row.end()));
    }

    // count readings one second apart from 10:00:00, measured value = index.
    void fill(int n, int count) {
        // One transaction holds the whole batch. Without it SQLite would commit after each INSERT,
        // which is slow for the larger fills.
        db.database().transaction();
        // 36000 is 10 * 3600, so i = 5 gives 10:00:05 with the measured value 5. A second fill of
        // the same table starts again at 10:00:00 and at value 0.
        for (int i = 0; i < count; ++i)
            insert(n, {"2024-05-06", chartTimeText(36000 + i), QString::number(i), "300", "50",
                       "100", "0", "0", "0"});
        db.database().commit();
    }
};

// The tests count on what a default TGindividual gives: the series are shown, and alarms 1, 2 and
// 4 are drawn at heights 10, 12 and 16.
ChartPointSettings defaults() {
    return ChartPointSettings::from(TGindividual{});
}

struct XY {
    double x, y;
};

// Keeps the points as they come, and what was reserved.
struct Sink : ChartPointSink {
    std::array<std::vector<XY>, ChartSeriesCount> points;
    // The braces set the counts to zero, so a series that was never reserved reads as 0.
    std::array<qint64, ChartSeriesCount> reserved{};
    void reserve(int series, qint64 count) override { reserved[std::size_t(series)] = count; }
    void add(int series, double x, double y) override {
        points[std::size_t(series)].push_back({x, y});
    }
};

// Steps until something other than a used-up budget happens.
ChartLoader::Outcome run(ChartLoader& loader, bool cancel = false) {
    // A failed row also ends the loop, so a test calls run once more to go on with the row after
    // it.
    for (;;) {
        const auto outcome = loader.step(1s, cancel);
        if (outcome != ChartLoader::Outcome::Yielded) return outcome;
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own Fixture,
// so none depends on rows left by another.
class TestChartLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTable();
    void loadsEveryRowInIdOrder();
    void seriesSwitchedOffGetNoBuffer();
    void failingRowIsReportedAndLoadGoesOn();
    void cancelCheckpointEveryFiftyPlottedRows();
    void nullsAndASeparatorInAText();
    void stepsYieldWhenTheirTimeIsUp();
    void connectionClosingEndsTheLoad();
    void loaderGoneBeforeTheConnectionCloses();
    void endedLoaderReadsNoMore();
    void rowsRemovedAfterTheCount();
};

void TestChartLoader::emptyTable() {
    Fixture f;
    QVERIFY(f.open());
    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    // The count is there as soon as the loader is built, before the first step.
    QCOMPARE(loader.count(), 0);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    for (int s = 0; s < ChartSeriesCount; ++s)
        QVERIFY(sink.points.at(s).empty());
}

// The second row is ten seconds earlier than the first, so Id order and time order differ. Points
// must come in Id order, and sorted() must tell per series whether their x values rose.
void TestChartLoader::loadsEveryRowInIdOrder() {
    Fixture f;
    QVERIFY(f.open());
    f.insert(3, {"2024-05-06", "10:00:20", "1.5", "300", "50", "100", "0", "0", "100"});
    // A row typed in by hand: an earlier time, a shown-form date, Err measured.
    f.insert(3, {"06/05/2024", "10:00:10", "Err", "310", "51", "0", "0", "0", "0"});
    f.insert(3, {"2024-05-06", "10:00:30", "2.5", "320", "52", "0", "100", "0", "0"});
    f.fill(4, 5); // another instrument's table is not read

    Sink sink;
    ChartLoader loader(f.db, 3, defaults(), sink);
    QCOMPARE(loader.count(), 3);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.index(), 3);
    const double t0 = *chartX(u"2024-05-06", u"10:00:20");
    const auto& measured = sink.points.at(SeriesValorActual);
    // Err gives no measured point, so this series holds rows 1 and 3 only, at t0 and t0 + 10.
    // Without the early row it stays sorted, while the set point runs t0, t0 - 10, t0 + 10 and
    // does not.
    QCOMPARE(measured.size(), 2u);
    QCOMPARE(measured[0].x, t0);
    QCOMPARE(measured[0].y, 1.5);
    QCOMPARE(measured[1].x, t0 + 10);
    QVERIFY(loader.sorted(SeriesValorActual));
    const auto& sp = sink.points.at(SeriesSetPoint);
    QCOMPARE(sp.size(), 3u);
    QCOMPARE(sp[1].x, t0 - 10);
    QCOMPARE(sp[1].y, 310.0);
    QVERIFY(!loader.sorted(SeriesSetPoint));
    // An alarm that is off still gets a point, so positions match the rows: Alarma_2 is on in the
    // third row and is found at index 2.
    QCOMPARE(sink.points.at(SeriesAlarma1)[0].y, 10.0);
    QCOMPARE(sink.points.at(SeriesAlarma2)[2].y, 12.0);
    QCOMPARE(sink.points.at(SeriesAlarma4)[0].y, 16.0);
}

void TestChartLoader::seriesSwitchedOffGetNoBuffer() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 10);
    ChartPointSettings s = defaults();
    s.shown[SeriesPotencia] = false;
    Sink sink;
    ChartLoader loader(f.db, 1, s, sink);
    // Checked before the first step: the loader reserves while it is being built, and leaves out a
    // series that is not shown.
    QCOMPARE(sink.reserved[SeriesPotencia], 0);
    QCOMPARE(sink.reserved[SeriesSetPoint], 10);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QVERIFY(sink.points.at(SeriesPotencia).empty());
    QCOMPARE(sink.points.at(SeriesSetPoint).size(), 10u);
}

void TestChartLoader::failingRowIsReportedAndLoadGoesOn() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 3);
    // Row 4 has a set point that is no number, and row 5 a date that cannot be read. Rows 6 and 7
    // come after them to show that the load goes on.
    f.insert(1, {"2024-05-06", "11:00:00", "7", " uF ", "50", "0", "0", "0", "0"});
    f.insert(1, {"ayer", "11:00:01", "8", "300", "50", "0", "0", "0", "0"});
    f.fill(1, 2);

    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    // The failed row counts as read, so index() is its number, 4, and the next call starts at row
    // 5.
    QCOMPARE(run(loader), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 4);
    // The measured value came before the failing set point and stays.
    QCOMPARE(sink.points.at(SeriesValorActual).back().y, 7.0);
    QCOMPARE(sink.points.at(SeriesSetPoint).size(), 3u);
    QCOMPARE(run(loader), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 5);
    QCOMPARE(sink.points.at(SeriesValorActual).size(), 4u);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.index(), 7);
    // Three from the first fill, one from row 4, none from row 5 and two from the last fill make
    // 6.
    QCOMPARE(sink.points.at(SeriesValorActual).size(), 6u);
}

void TestChartLoader::cancelCheckpointEveryFiftyPlottedRows() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 30);
    // Row 31 fails between 30 good rows and 100 more, 131 in all, so plotted rows and read rows
    // are out of step by one from here on.
    f.insert(1, {"2024-05-06", "11:00:00", "x", "300", "50", "0", "0", "0", "0"});
    f.fill(1, 100);

    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    // Without a request the checkpoints pass by.
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 31);
    // The failed row did not count: the 50th plotted row is row 51.
    QCOMPARE(loader.step(1s, true), ChartLoader::Outcome::CancelCheckpoint);
    QCOMPARE(loader.index(), 51);
    // Fifty more plotted rows after row 51 lead to row 101. Stopping at a checkpoint does not end
    // the loader: the next step goes on from there.
    QCOMPARE(loader.step(1s, true), ChartLoader::Outcome::CancelCheckpoint);
    QCOMPARE(loader.index(), 101);
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.index(), 131);
}

void TestChartLoader::nullsAndASeparatorInAText() {
    Fixture f;
    QVERIFY(f.open());
    // Missing texts are empty: a set point that is no number fails, an alarm is off.
    f.db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido, Potencia) "
                             "VALUES ('2024-05-06', '10:00:00', '5', '7')"));
    f.insert(1, {"2024-05-06", "10:00:01", "6", "300", "8", "0", "0", "0", "0"});
    // A hand-typed text holding the unit separator cannot be split: the row fails.
    f.insert(1, {"2024-05-06", "10:00:02", QStringLiteral("7") + QChar(0x1f), "300", "8", "0", "0",
                 "0", "0"});
    f.insert(1, {"2024-05-06", "10:00:03", "8", "300", "8", "0", "0", "0", "0"});
    Sink sink;
    ChartPointSettings s = defaults();
    // With the set point shown, row 1 would fail on its missing text and the first failure would
    // be row 1, not row 3.
    s.shown[SeriesSetPoint] = false;
    ChartLoader loader(f.db, 1, s, sink);
    QCOMPARE(run(loader), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 3);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    // Rows 1, 2 and 4 give points. Row 3 gives none, not even for the power, because its texts
    // cannot be told apart.
    QCOMPARE(sink.points.at(SeriesValorActual).size(), 3u);
    QCOMPARE(sink.points.at(SeriesPotencia).size(), 3u);
    QCOMPARE(sink.points.at(SeriesAlarma1).size(), 3u);
    QCOMPARE(sink.points.at(SeriesAlarma1)[0].y, 0.0);
}

void TestChartLoader::stepsYieldWhenTheirTimeIsUp() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 200);
    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    // Even with no time at all a step reads something, so repeated steps reach the end. It also
    // stops before row 200, so the time is looked at during the load.
    QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    QVERIFY(loader.index() > 0);
    QVERIFY(loader.index() < 200);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    // Exactly 200 points show that no row was lost or read twice where one step ended and the next
    // began.
    QCOMPARE(sink.points.at(SeriesValorActual).size(), 200u);
}

void TestChartLoader::connectionClosingEndsTheLoad() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 200);
    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    int told = 0;
    loader.onConnectionClosing = [&] { ++told; };
    QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    const qint64 read = loader.index();
    // The query is gone before the connection: Qt has nothing to warn about.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The loader is told inside close() itself: told is checked right after it, with no event loop
    // in between.
    f.db.close();
    QCOMPARE(told, 1);
    QVERIFY(loader.ended());
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::Ended);
    // Index and points are as they were before the close, so the step that answered Ended read
    // nothing.
    QCOMPARE(loader.index(), read);
    QCOMPARE(sink.points.at(SeriesValorActual).size(), std::size_t(read));
}

void TestChartLoader::loaderGoneBeforeTheConnectionCloses() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 100);
    {
        Sink sink;
        ChartLoader loader(f.db, 1, defaults(), sink);
        // QFAIL returns only from the lambda, but the failure is recorded and the test fails all
        // the same.
        loader.onConnectionClosing = [] { QFAIL("a loader that is gone was told"); };
        QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    }
    // The inner block has destroyed the loader in the middle of its load. Closing must not call
    // into it any more.
    f.db.close();
    QVERIFY(!f.db.isOpen());
}

void TestChartLoader::endedLoaderReadsNoMore() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 100);
    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    // end() stops the load while the connection stays open; later steps answer Ended.
    loader.end();
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::Ended);
    // The table can be emptied at once: the query holds nothing any more.
    f.db.deleteInstrumentRows(1);
    f.db.close();
}

void TestChartLoader::rowsRemovedAfterTheCount() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 10);
    Sink sink;
    ChartLoader loader(f.db, 1, defaults(), sink);
    // The rows go after the count of 10 was taken and before the first step. Ids start at 1 in the
    // fresh table, so rows 1 to 4 remain, and the load must finish with 4 points instead of
    // waiting for 10.
    f.db.exec(QStringLiteral("DELETE FROM Instrumento1 WHERE Id > 4"));
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(sink.points.at(SeriesValorActual).size(), 4u);
}

// Gives the tests a QCoreApplication, which Qt's SQL drivers need, without asking for a screen.
QTEST_GUILESS_MAIN(TestChartLoader)
#include "test_chart_loader.moc"
