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

struct Fixture {
    QTemporaryDir dir;
    TDatabase db;

    bool open() {
        const QString path = dir.filePath(QStringLiteral("base.mdb"));
        if (!QFile::copy(binPath(QStringLiteral("Modelo.mod")), path)) return false;
        db.open(path);
        return db.isOpen();
    }

    void insert(int n, const QStringList& row) {
        db.exec(QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Set_point, Potencia, "
                               "Alarma_1, Alarma_2, Alarma_3, Alarma_4) VALUES (?,?,?,?,?,?,?,?,?)")
                    .arg(TDatabase::instrumentTable(n)),
                QVariantList(row.begin(), row.end()));
    }

    // count readings one second apart from 10:00:00, measured value = index.
    void fill(int n, int count) {
        db.database().transaction();
        for (int i = 0; i < count; ++i)
            insert(n, {"2024-05-06", chartTimeText(36000 + i), QString::number(i), "300", "50",
                       "100", "0", "0", "0"});
        db.database().commit();
    }
};

ChartPointSettings defaults() {
    return ChartPointSettings::from(TGindividual{});
}

// Steps until something other than a used-up budget happens.
ChartLoader::Outcome run(ChartLoader& loader, bool cancel = false) {
    for (;;) {
        const auto outcome = loader.step(1s, cancel);
        if (outcome != ChartLoader::Outcome::Yielded) return outcome;
    }
}

} // namespace

class TestChartLoader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyTable();
    void loadsEveryRowInIdOrder();
    void seriesSwitchedOffGetNoBuffer();
    void failingRowIsReportedAndLoadGoesOn();
    void cancelCheckpointEveryFiftyPlottedRows();
    void stepsYieldWhenTheirTimeIsUp();
    void connectionClosingEndsTheLoad();
    void loaderGoneBeforeTheConnectionCloses();
    void endedLoaderReadsNoMore();
    void rowsRemovedAfterTheCount();
};

void TestChartLoader::emptyTable() {
    Fixture f;
    QVERIFY(f.open());
    ChartLoader loader(f.db, 1, defaults());
    QCOMPARE(loader.count(), 0);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    for (int s = 0; s < ChartSeriesCount; ++s)
        QVERIFY(loader.points(s).empty());
}

void TestChartLoader::loadsEveryRowInIdOrder() {
    Fixture f;
    QVERIFY(f.open());
    f.insert(3, {"2024-05-06", "10:00:20", "1.5", "300", "50", "100", "0", "0", "100"});
    // A row typed in by hand: an earlier time, a shown-form date, Err measured.
    f.insert(3, {"06/05/2024", "10:00:10", "Err", "310", "51", "0", "0", "0", "0"});
    f.insert(3, {"2024-05-06", "10:00:30", "2.5", "320", "52", "0", "100", "0", "0"});
    f.fill(4, 5); // another instrument's table is not read

    ChartLoader loader(f.db, 3, defaults());
    QCOMPARE(loader.count(), 3);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.index(), 3);
    const double t0 = *chartX(u"2024-05-06", u"10:00:20");
    const auto& measured = loader.points(SeriesValorActual);
    QCOMPARE(measured.size(), 2u);
    QCOMPARE(measured[0].x, t0);
    QCOMPARE(measured[0].y, 1.5);
    QCOMPARE(measured[1].x, t0 + 10);
    QVERIFY(loader.sorted(SeriesValorActual));
    const auto& sp = loader.points(SeriesSetPoint);
    QCOMPARE(sp.size(), 3u);
    QCOMPARE(sp[1].x, t0 - 10);
    QCOMPARE(sp[1].y, 310.0);
    QVERIFY(!loader.sorted(SeriesSetPoint));
    QCOMPARE(loader.points(SeriesAlarma1)[0].y, 10.0);
    QCOMPARE(loader.points(SeriesAlarma2)[2].y, 12.0);
    QCOMPARE(loader.points(SeriesAlarma4)[0].y, 16.0);
}

void TestChartLoader::seriesSwitchedOffGetNoBuffer() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 10);
    ChartPointSettings s = defaults();
    s.shown[SeriesPotencia] = false;
    ChartLoader loader(f.db, 1, s);
    QCOMPARE(loader.points(SeriesPotencia).capacity(), 0u);
    QVERIFY(loader.points(SeriesSetPoint).capacity() >= 10u);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QVERIFY(loader.points(SeriesPotencia).empty());
    QCOMPARE(loader.points(SeriesSetPoint).size(), 10u);
}

void TestChartLoader::failingRowIsReportedAndLoadGoesOn() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 3);
    f.insert(1, {"2024-05-06", "11:00:00", "7", " uF ", "50", "0", "0", "0", "0"});
    f.insert(1, {"ayer", "11:00:01", "8", "300", "50", "0", "0", "0", "0"});
    f.fill(1, 2);

    ChartLoader loader(f.db, 1, defaults());
    QCOMPARE(run(loader), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 4);
    // The measured value came before the failing set point and stays.
    QCOMPARE(loader.points(SeriesValorActual).back().y, 7.0);
    QCOMPARE(loader.points(SeriesSetPoint).size(), 3u);
    QCOMPARE(run(loader), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 5);
    QCOMPARE(loader.points(SeriesValorActual).size(), 4u);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.index(), 7);
    QCOMPARE(loader.points(SeriesValorActual).size(), 6u);
}

void TestChartLoader::cancelCheckpointEveryFiftyPlottedRows() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 30);
    f.insert(1, {"2024-05-06", "11:00:00", "x", "300", "50", "0", "0", "0", "0"});
    f.fill(1, 100);

    ChartLoader loader(f.db, 1, defaults());
    // Without a request the checkpoints pass by.
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::RowFailed);
    QCOMPARE(loader.index(), 31);
    // The failed row did not count: the 50th plotted row is row 51.
    QCOMPARE(loader.step(1s, true), ChartLoader::Outcome::CancelCheckpoint);
    QCOMPARE(loader.index(), 51);
    QCOMPARE(loader.step(1s, true), ChartLoader::Outcome::CancelCheckpoint);
    QCOMPARE(loader.index(), 101);
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.index(), 131);
}

void TestChartLoader::stepsYieldWhenTheirTimeIsUp() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 200);
    ChartLoader loader(f.db, 1, defaults());
    QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    QVERIFY(loader.index() > 0);
    QVERIFY(loader.index() < 200);
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.points(SeriesValorActual).size(), 200u);
}

void TestChartLoader::connectionClosingEndsTheLoad() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 200);
    ChartLoader loader(f.db, 1, defaults());
    int told = 0;
    loader.onConnectionClosing = [&] { ++told; };
    QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    const qint64 read = loader.index();
    // The query is gone before the connection: Qt has nothing to warn about.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    f.db.close();
    QCOMPARE(told, 1);
    QVERIFY(loader.ended());
    QCOMPARE(loader.step(1s, false), ChartLoader::Outcome::Ended);
    QCOMPARE(loader.index(), read);
    QCOMPARE(loader.points(SeriesValorActual).size(), std::size_t(read));
}

void TestChartLoader::loaderGoneBeforeTheConnectionCloses() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 100);
    {
        ChartLoader loader(f.db, 1, defaults());
        loader.onConnectionClosing = [] { QFAIL("a loader that is gone was told"); };
        QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
    }
    f.db.close();
    QVERIFY(!f.db.isOpen());
}

void TestChartLoader::endedLoaderReadsNoMore() {
    Fixture f;
    QVERIFY(f.open());
    f.fill(1, 100);
    ChartLoader loader(f.db, 1, defaults());
    QCOMPARE(loader.step(0ns, false), ChartLoader::Outcome::Yielded);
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
    ChartLoader loader(f.db, 1, defaults());
    f.db.exec(QStringLiteral("DELETE FROM Instrumento1 WHERE Id > 4"));
    QCOMPARE(run(loader), ChartLoader::Outcome::Finished);
    QCOMPARE(loader.points(SeriesValorActual).size(), 4u);
}

QTEST_GUILESS_MAIN(TestChartLoader)
#include "test_chart_loader.moc"
