// The recorder's health figures: what the collector counts from the polls,
// and the exposition text a metrics scraper reads (values, escaping,
// cumulative histogram buckets), checked by the scraper's own format checker
// when it is installed.
#include "acquisition/health_metrics.h"
#include "acquisition/metrics_exposition.h"
#include "acquisition/poll.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Drives HealthMetrics with made-up polls and checks its snapshot and the Prometheus text it
// renders. The cases go from single numbers and label escaping, through metric families and a
// histogram built by hand, to a complete exposition. Time comes from a counter that the tests
// advance themselves, so ages can be compared exactly. A poll built here as latched sets both
// EnFalla and FaultLatched.
PollResult pollOf(int n, int failures, bool latched = false, double seconds = 0.02) {
    PollResult r;
    r.Panel.Instrument = n;
    r.Panel.ErroresConsulta = quint8(failures);
    r.Panel.EnFalla = latched;
    r.Panel.FaultLatched = latched;
    r.Seconds = seconds;
    return r;
}

// The result points into the snapshot passed in, so it is good only until that snapshot is
// assigned again or destroyed. A number without an entry gives null.
const InstrumentHealth* find(const HealthSnapshot& s, int n) {
    for (const InstrumentHealth& i : s.instruments)
        if (i.instrument == n) return &i;
    return nullptr;
}

// The collector with a clock the test moves.
struct Collector {
    qint64 nowMs = 1000;
    HealthMetrics metrics;
    Collector() {
        // The clock captures this, so a Collector must stay where it was built: a copy would go on
        // reading the time of the first object.
        metrics.setClock([this] { return nowMs; });
        metrics.setStartTime(1700000000.5);
    }
};

} // namespace

class TestHealthMetrics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesAreWrittenAsTheFormatReadsThem_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("integer") << 42.0 << "42";
        QTest::newRow("negative") << -7.0 << "-7";
        QTest::newRow("large counter") << 123456789012.0 << "123456789012";
        QTest::newRow("fraction") << 0.05 << "0.05";
        // Needs eleven significant digits; the usual default of six would turn the time into
        // 1.7e+09.
        QTest::newRow("unix time") << 1700000000.5 << "1700000000.5";
        // Above 2^53 a double no longer holds every integer, and this value is written with an
        // exponent, while the twelve-digit counter above stays in plain digits.
        QTest::newRow("beyond exact integers") << 1e20 << "1e+20";
        // The three special values have fixed spellings in the format, which differ from the inf
        // and nan that C printing gives.
        QTest::newRow("+Inf") << std::numeric_limits<double>::infinity() << "+Inf";
        QTest::newRow("-Inf") << -std::numeric_limits<double>::infinity() << "-Inf";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "NaN";
    }
    void valuesAreWrittenAsTheFormatReadsThem() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(metricValueText(value), text);
    }

    void labelValuesAreEscaped_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Planta 2" << "Planta 2";
        QTest::newRow("quote") << "a\"b" << "a\\\"b";
        QTest::newRow("backslash") << "C:\\datos\\rec.mdb" << "C:\\\\datos\\\\rec.mdb";
        QTest::newRow("line feed") << "a\nb" << "a\\nb";
        // Three characters become six. Backslashes have to be escaped first or in the same pass,
        // because otherwise those added for the quote and the line feed would be doubled in turn.
        QTest::newRow("all, in order") << "\\\"\n" << "\\\\\\\"\\n";
        QTest::newRow("non-ASCII kept") << "Estación ñ" << "Estación ñ";
    }
    void labelValuesAreEscaped() {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(escapedLabelValue(value), escaped);
    }

    void familiesRenderWithHelpTypeAndLabels() {
        // The line feed in the help text has to be escaped, or the rest of the help would start a
        // line of its own and be read as a sample.
        MetricFamily f{QStringLiteral("movira_x_total"), QStringLiteral("A \\ help\nline."),
                       MetricType::Counter, {}};
        f.samples.push_back({{},
                             {{QStringLiteral("station"), QStringLiteral("Sur \"1\"")},
                              {QStringLiteral("instrument"), QStringLiteral("3")}},
                             5});
        // An empty label value is the same as no label: it is left out.
        f.samples.push_back({{}, {{QStringLiteral("station"), QString()}}, 0.25});
        MetricFamily g{QStringLiteral("movira_y"), QStringLiteral("Gauge."), MetricType::Gauge,
                       {{{}, {}, 1}}};
        // Families come out in the order given, with no blank line between them, and a sample
        // without labels is written without braces.
        QCOMPARE(renderExposition({f, g}),
                 QByteArray("# HELP movira_x_total A \\\\ help\\nline.\n"
                            "# TYPE movira_x_total counter\n"
                            "movira_x_total{station=\"Sur \\\"1\\\"\",instrument=\"3\"} 5\n"
                            "movira_x_total 0.25\n"
                            "# HELP movira_y Gauge.\n"
                            "# TYPE movira_y gauge\n"
                            "movira_y 1\n"));
    }

    void histogramBucketsAreCumulativeAndEndInInf() {
        // The bounds are passed without +Inf; that last bucket is added when the histogram is
        // rendered.
        MetricHistogram h({0.25, 1, 10});
        // On a bound counts in that bound's bucket; above the last only in +Inf.
        for (double v : {0.125, 0.25, 0.5, 1.0, 3.0, 42.0})
            h.observe(v);
        MetricFamily f{QStringLiteral("movira_poll_duration_seconds"), QStringLiteral("Polls."),
                       MetricType::Histogram, {}};
        // Each bucket includes the ones below it: 0.125 and 0.25 make 2, then 0.5 and 1.0 make 4,
        // 3.0 makes 5 and 42.0 makes 6. The sum 46.875 can be compared as text because all these
        // values are exact in binary.
        appendHistogram(f, {{QStringLiteral("station"), QStringLiteral("A")}}, h);
        QCOMPARE(renderExposition({f}),
                 QByteArray("# HELP movira_poll_duration_seconds Polls.\n"
                            "# TYPE movira_poll_duration_seconds histogram\n"
                            "movira_poll_duration_seconds_bucket{station=\"A\",le=\"0.25\"} 2\n"
                            "movira_poll_duration_seconds_bucket{station=\"A\",le=\"1\"} 4\n"
                            "movira_poll_duration_seconds_bucket{station=\"A\",le=\"10\"} 5\n"
                            "movira_poll_duration_seconds_bucket{station=\"A\",le=\"+Inf\"} 6\n"
                            "movira_poll_duration_seconds_sum{station=\"A\"} 46.875\n"
                            "movira_poll_duration_seconds_count{station=\"A\"} 6\n"));
    }

    void theCollectorCountsPollsFailuresLatchesAndRows() {
        Collector c;
        c.metrics.setInstrumentCount(4); // instruments 1 to 3
        HealthSnapshot s = c.metrics.snapshot();
        QCOMPARE(s.instruments.size(), std::size_t(3));
        // Configured instruments have an entry before their first poll, so they show up with zeros
        // instead of being absent.
        QCOMPARE(find(s, 3)->polls, qint64(0));

        // The clock runs 1000, 2500, 5000 ms. Instrument 1 was last read well at 2500, which gives
        // 2.5 s at the snapshot; instruments 2 and 3 had no good poll, so they count from 1000 and
        // give 4.0 s.
        c.metrics.takePoll(pollOf(1, 0));
        c.metrics.takePoll(pollOf(2, 2));
        c.nowMs += 1500;
        c.metrics.takePoll(pollOf(1, 0));
        c.metrics.takePoll(pollOf(2, 7, true));
        c.metrics.takeRecorded(1);
        c.metrics.takeRecorded(1);
        c.nowMs += 2500;
        s = c.metrics.snapshot();
        const InstrumentHealth* one = find(s, 1);
        const InstrumentHealth* two = find(s, 2);
        QCOMPARE(one->polls, qint64(2));
        QCOMPARE(one->failedReads, qint64(0));
        QCOMPARE(one->rowsStored, qint64(2));
        QCOMPARE(one->latched, false);
        QCOMPARE(one->lastGoodAgeSeconds, 2.5);
        QCOMPARE(two->polls, qint64(2));
        // The sum of the failures in both polls, 2 + 7, not the number of polls that failed.
        QCOMPARE(two->failedReads, qint64(9));
        QCOMPARE(two->latched, true);
        // Never read well: its age counts from the start.
        QCOMPARE(two->lastGoodAgeSeconds, 4.0);
        QCOMPARE(find(s, 3)->lastGoodAgeSeconds, 4.0);
        // Poll durations go into one histogram for the whole station, two polls from each of two
        // instruments.
        QCOMPARE(s.pollSeconds.count, quint64(4));
        QCOMPARE(s.startTimeSeconds, 1700000000.5);

        // A latched instrument that answers again is cleared by its next good poll.
        c.metrics.takePoll(pollOf(2, 0));
        // Replaces the snapshot that one and two point into, so neither may be used from here on
        // and the entry is looked up again.
        s = c.metrics.snapshot();
        QCOMPARE(find(s, 2)->latched, false);
        QCOMPARE(find(s, 2)->lastGoodAgeSeconds, 0.0);
    }

    void numbersThatAreNoInstrumentAreNotCounted() {
        Collector c;
        c.metrics.setInstrumentCount(2);
        // With a count of 2 only number 1 exists. Zero, a negative number and one far past the end
        // must neither touch its figures nor add an entry.
        for (int n : {0, -1, 100000})
            c.metrics.takePoll(pollOf(n, 1));
        c.metrics.takeRecorded(0);
        const HealthSnapshot s = c.metrics.snapshot();
        QCOMPARE(s.instruments.size(), std::size_t(1));
        QCOMPARE(s.instruments[0].polls, qint64(0));
        // The time on the line still counts: the reads were made.
        QCOMPARE(s.pollSeconds.count, quint64(3));
    }

    void stationFiguresComeFromTheirSourcesWhenRead() {
        Collector c;
        HealthSnapshot s = c.metrics.snapshot();
        QCOMPARE(s.mqttQueueDepth, qint64(0)); // no publisher
        QCOMPARE(s.spoolDepth, qint64(0));
        qint64 queue = 3;
        c.metrics.setMqttQueueDepthSource([&queue] { return queue; });
        c.metrics.setSpoolDepthSource([] { return qint64(12); });
        qint64 blocked = 1;
        c.metrics.setBlockedTablesSource([&blocked] { return blocked; });
        c.metrics.setHeldRowsSource([] { return qint64(5); });
        c.metrics.takeDatabaseError();
        c.metrics.takeDatabaseError();
        c.metrics.setLineOnline(true);
        // Changed after the source was set: the snapshot has to show 8, not the 3 that was there
        // when the source was handed over.
        queue = 8;
        s = c.metrics.snapshot();
        QCOMPARE(s.mqttQueueDepth, qint64(8));
        QCOMPARE(s.spoolDepth, qint64(12));
        QCOMPARE(s.blockedTables, qint64(1));
        QCOMPARE(s.heldRows, qint64(5));
        QCOMPARE(s.databaseErrors, qint64(2));
        QCOMPARE(s.lineOnline, true);
        // The exposition asks the sources again, so it shows 0 although the snapshot taken just
        // before had 1.
        blocked = 0;
        const QByteArray text = c.metrics.exposition();
        QVERIFY(text.contains("# TYPE movira_database_blocked_tables gauge\n"));
        // The leading line feed ties the match to the start of a line. No labels were set here, so
        // the name is followed directly by the value.
        QVERIFY(text.contains("\nmovira_database_blocked_tables 0\n"));
        QVERIFY(text.contains("\nmovira_database_held_rows 5\n"));
    }

    // The whole text as the recorder serves it, with a station name that
    // needs escaping, through the scraper's own checker.
    void theExpositionPassesTheFormatChecker() {
        Collector c;
        c.metrics.setInstrumentCount(3);
        c.metrics.setLabels(QStringLiteral("Línea \"B\"\\2"), QStringLiteral("/tmp/a b.mdb"));
        c.metrics.takePoll(pollOf(1, 0, false, 0.07));
        // At 31 s this poll lies above the 30 s bound and counts only in +Inf, hence 1 for le="30"
        // and 2 for le="+Inf" below.
        c.metrics.takePoll(pollOf(2, 5, true, 31));
        c.metrics.takeRecorded(1);
        const QByteArray text = c.metrics.exposition();
        QVERIFY(text.contains("movira_instrument_polls_total{station=\"Línea \\\"B\\\"\\\\2\","
                              "instrument=\"1\"} 1\n"));
        QVERIFY(text.contains("movira_instrument_latched{station=\"Línea \\\"B\\\"\\\\2\","
                              "instrument=\"2\"} 1\n"));
        QVERIFY(text.contains("movira_database_spool_rows{station=\"Línea \\\"B\\\"\\\\2\","
                              "database=\"/tmp/a b.mdb\"} 0\n"));
        QVERIFY(text.contains("le=\"30\"} 1\n"));
        QVERIFY(text.contains("le=\"+Inf\"} 2\n"));
        QVERIFY(text.contains("process_start_time_seconds 1700000000.5\n"));

        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        // The skip comes after the text checks, so those run even where the tool is absent.
        if (promtool.isEmpty()) QSKIP("promtool is not installed (package prometheus)");
        QProcess check;
        // Puts both output channels into one, so that readAll returns whatever the tool prints,
        // errors included.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(check.waitForStarted());
        check.write(text);
        // The tool reads its input to the end; without this it would keep waiting until the
        // timeout below.
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(30000));
        const QString said = QString::fromUtf8(check.readAll());
        QVERIFY2(check.exitCode() == 0, qPrintable(said));
        // Remarks count as failures even when the exit code is 0.
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestHealthMetrics)
#include "test_health_metrics.moc"
