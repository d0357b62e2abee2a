// The combined chart's core: which series exist from the chart settings, the
// value rules of the load and of the live append, and the loader over a
// real SQLite file, which keeps the order of the pass it is given.
#include "charts/chart_time.h"
#include "charts/combined_chart_loader.h"
#include "charts/combined_series.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "support/test_paths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Checks the combined chart's data side without a window: which values become points, which series
// exist for given settings, and how CombinedChartLoader turns rows into points. This sink stands
// in for the chart and records each point in the order it arrives, which lets the loader tests see
// order as well as values. The rule and series tests need no database; the loader tests work on a
// writable copy of the template file, opened through TDatabase.
struct Points : ChartPointSink {
    QList<std::tuple<int, double, double>> added;
    void reserve(int, qint64) override {}
    void add(int column, double x, double y) override { added.append({column, x, y}); }
};

} // namespace

class TestCombinedSeries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one stored text and the y it must have under both rules, for rows loaded from
    // the table and for readings appended live.
    void valueRules_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("load"); // NaN: skipped
        QTest::addColumn<double>("live");
        const double skip = std::nan("");
        QTest::newRow("measured value") << int(SeriesValorActual) << "12.5" << 12.5 << 12.5;
        QTest::newRow("Err") << int(SeriesSetPoint) << "Err" << skip << skip;
        QTest::newRow("N.I.") << int(SeriesAlarma3) << "N.I." << skip << skip;
        QTest::newRow("empty") << int(SeriesAlarma2) << "" << skip << skip;
        // For the measured value too this text is no number and gives no point.
        QTest::newRow("measured oF") << int(SeriesValorActual) << " oF " << skip << skip;
        QTest::newRow("set point oF is no number") << int(SeriesSetPoint) << " oF " << skip << skip;
        QTest::newRow("power not a number") << int(SeriesPotencia) << "1,5" << skip << skip;
        QTest::newRow("alarm 1 active") << int(SeriesAlarma1) << "100" << 100.0 << 100.0;
        // Alarm 1 keeps a whole number as it is under both rules, whereas alarm 4 with the same 39
        // loads as 0.
        QTest::newRow("alarm 1 partly") << int(SeriesAlarma1) << "39" << 39.0 << 39.0;
        QTest::newRow("alarm 1 not whole") << int(SeriesAlarma1) << "3.5" << skip << skip;
        // On load an active alarm is drawn at a height of its own, 100 becoming 10, 20 or 30 for
        // alarms 2, 3 and 4, so their lines do not cover each other. The live rule leaves the 100.
        QTest::newRow("alarm 2 active") << int(SeriesAlarma2) << "100" << 10.0 << 100.0;
        QTest::newRow("alarm 3 active") << int(SeriesAlarma3) << "100" << 20.0 << 100.0;
        QTest::newRow("alarm 4 active") << int(SeriesAlarma4) << "100" << 30.0 << 100.0;
        QTest::newRow("alarm 4 other") << int(SeriesAlarma4) << "39" << 0.0 << 39.0;
    }
    void valueRules() {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(double, load);
        QFETCH(double, live);
        const auto check = [&](CombinedSeries::Rule rule, double expected) {
            // y gives an optional: no value means that the reading adds no point.
            const auto y = CombinedSeries::y(value, text, rule);
            // NaN is not equal even to itself, so the mark for a skipped value has to be
            // recognised with isnan.
            if (std::isnan(expected))
                QVERIFY(!y);
            else
                QCOMPARE(y, std::optional<double>(expected));
        };
        check(CombinedSeries::Rule::Load, load);
        check(CombinedSeries::Rule::Live, live);
    }

    void seriesNeedBothFlags() {
        InstrumentModel model;
        // Room for instruments 1 and 2; number 3 is used below as one that does not exist.
        model.CantidadAparatos = 3;
        model.ActualizarMemoria();
        for (int n = 1; n <= 2; ++n)
            model.ArrayConfig[std::size_t(n)] = InstrumentModel::defaultArrayConfig(n);
        // One flag alone must not give a series, so the set point of instrument 1 is missing from
        // the list and from entry().
        model.Gcombinada[1].SetPointG = true; // chart flag only
        model.Gcombinada[2].Alarma3T = true;  // both
        model.Gcombinada[2].Alarma3G = true;
        model.Gcombinada[2].Ejeizq = false;
        const QList<CombinedSeriesEntry> all = CombinedSeries::plotted(model);
        // The measured values of both instruments are plotted by default; the third series is the
        // alarm switched on above. The order is by instrument and then by value.
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].column, QStringLiteral("V_medido(Ins1)"));
        QCOMPARE(all[1].column, QStringLiteral("V_medido(Ins2)"));
        QCOMPARE(all[2].column, QStringLiteral("AL3(Ins2)"));
        // Ejeizq was set to false, so the series uses the other axis, and an alarm is not drawn as
        // a line.
        QVERIFY(!all[2].leftAxis && !all[2].line());
        QCOMPARE(all[2].color, model.Gcombinada[2].CLAL3);
        // The title is the value's caption with the instrument's title in parentheses.
        QCOMPARE(all[2].title,
                 model.Avanzadas1[2].NombreAl3 + "(" + model.ArrayConfig[2].Titulo + ")");
        QVERIFY(!CombinedSeries::entry(model, 1, SeriesSetPoint));
        QVERIFY(!CombinedSeries::entry(model, 3, SeriesValorActual)); // no such instrument
    }

    void loaderKeepsThePassOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("base.mdb"));
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), path));
        // QFile::copy carries the permissions over, so a read-only template would give a database
        // that cannot take the rows.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        TDatabase db;
        db.open(path);
        const auto row = [&](const QString& time, const QString& vm) {
            db.exec(QStringLiteral("INSERT INTO Combinada (Fecha, Hora, \"V_medido(Ins1)\") "
                                   "VALUES ('2024-05-06', ?, ?)"),
                    {time, vm});
        };
        row("10:00:00", "3");
        row("10:00:10", "1");
        // The value is good but the time cannot be read, so there is no x and the row gives no
        // point.
        row("bad", "7");
        row("10:00:20", "2");
        row("10:00:30", QString()); // NULL: skipped
        // Ordered by the value, as an ordered table window reads its rows.
        const QString pass =
            QStringLiteral("SELECT c.Fecha, c.Hora, c.\"V_medido(Ins1)\" FROM Combinada c "
                           "ORDER BY CAST(c.\"V_medido(Ins1)\" AS REAL), c.Id");
        // Declared before the loader that writes into it, so it outlives the loader.
        Points sink;
        // The names follow the columns of the query: date, time, then one column for each series
        // in the list. The 5 is the number of rows inserted above.
        CombinedChartLoader loader(
            db, pass, {},
            {QStringLiteral("Fecha"), QStringLiteral("Hora"), QStringLiteral("V_medido(Ins1)")},
            {SeriesValorActual}, 5, sink);
        // One second is ample for five rows, so a single step must reach the end.
        QCOMPARE(loader.step(1s, false), CombinedChartLoader::Outcome::Finished);
        // The index counts rows read, not points: all 5 were passed, but the bad time and the NULL
        // leave 3 points.
        QCOMPARE(loader.index(), 5);
        QCOMPARE(sink.added.size(), 3);
        // The values arrive as 1, 2, 3, the order of the query, although they were inserted as 3,
        // 1, 2.
        QCOMPARE(std::get<2>(sink.added[0]), 1.0);
        QCOMPARE(std::get<2>(sink.added[1]), 2.0);
        QCOMPARE(std::get<2>(sink.added[2]), 3.0);
        QCOMPARE(std::get<1>(sink.added[0]), *chartX(u"2024-05-06", u"10:00:10"));
        // By value the times run 10:00:10, 10:00:20, 10:00:00. The last goes back, so the column
        // must not be reported as sorted in time.
        QVERIFY(!loader.sorted(0));
    }

    void loaderEndsWhenTheConnectionCloses() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("base.mdb"));
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        TDatabase db;
        db.open(path);
        db.exec(QStringLiteral("INSERT INTO Combinada (Fecha, Hora) VALUES ('2024-05-06', "
                               "'10:00:00')"));
        Points sink;
        // With no series in the list the pass has only date and time; the loader needs to be
        // alive, not to have drawn anything.
        CombinedChartLoader loader(db, QStringLiteral("SELECT c.Fecha, c.Hora FROM Combinada c"),
                                   {}, {QStringLiteral("Fecha"), QStringLiteral("Hora")}, {}, 1,
                                   sink);
        int told = 0;
        loader.onConnectionClosing = [&] { ++told; };
        // Closed while the loader still exists and before its first step: it must be told once and
        // let go of its query.
        db.close();
        QCOMPARE(told, 1);
        QVERIFY(loader.ended());
        // A later step has to report the end instead of reading from the closed connection.
        QCOMPARE(loader.step(1s, false), CombinedChartLoader::Outcome::Ended);
    }
};

QTEST_GUILESS_MAIN(TestCombinedSeries)
#include "test_combined_series.moc"
