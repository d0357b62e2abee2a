// The chart's point rules and the texts they read: dates as stored (ISO) and
// as shown (dd/mm/yyyy), times, numbers with "." decimals, and which of a
// reading's seven values become points.
#include "charts/chart_points.h"
#include "charts/chart_time.h"
#include "instruments/instrument_model.h"

#include <QTest>

namespace {

// Zero cannot mark a missing point, since an alarm that is off is drawn at 0. NaN is not equal
// even to itself, so test for it with std::isnan.
constexpr double NoPoint = std::numeric_limits<double>::quiet_NaN();

// The values stand in series order: measured value, set point, power, then the four alarms.
struct Reading {
    QString date, time;
    std::array<QString, ChartSeriesCount> values;
};

ChartReadingPoints points(const Reading& r, const ChartPointSettings& s) {
    ChartReadingTexts t{r.date, r.time, {}};
    for (std::size_t i = 0; i < ChartSeriesCount; ++i)
        t.values[i] = r.values[i];
    return chartPoints(t, s);
}

ChartPointSettings defaults() {
    return ChartPointSettings::from(TGindividual{});
}

} // namespace

// QFETCH and addColumn pass these types through QVariant, which needs them declared as metatypes.
// The macro must stand outside a namespace and before the first use.
Q_DECLARE_METATYPE(Reading)
Q_DECLARE_METATYPE(ChartPointSettings)

class TestChartPoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dates_data();
    void dates();
    void times_data();
    void times();
    void xOfZeroDateTime();
    void numbers_data();
    void numbers();
    void rules_data();
    void rules();
    void failureKeepsEarlierValues();
};

// Both forms are read, but the text made from the seconds is dd/mm/yyyy, so an ISO date comes back
// in the other form.
void TestChartPoints::dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::newRow("iso") << "2024-01-05"
                         << "05/01/2024";
    QTest::newRow("shown form") << "05/01/2024"
                                << "05/01/2024";
    QTest::newRow("leap day") << "2024-02-29"
                              << "29/02/2024";
    QTest::newRow("no leap day") << "2023-02-29"
                                 << "";
    // 1900 divides by 100 but not by 400, so it has no 29 February.
    QTest::newRow("century not leap") << "1900-02-29"
                                      << "";
    QTest::newRow("month 13") << "2024-13-01"
                              << "";
    QTest::newRow("day 0") << "00/01/2024"
                           << "";
    // The zero date is a valid date, so a refusal has to be an empty optional and not some special
    // number of seconds.
    QTest::newRow("zero date") << "30/12/1899"
                               << "30/12/1899";
    QTest::newRow("short year") << "05/01/24"
                                << "";
    QTest::newRow("letters") << "2024-0a-05"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    // This text has ten characters, as many as a full date, so a check of the length alone would
    // let it through.
    QTest::newRow("garbage") << "ayer noche"
                             << "";
}

void TestChartPoints::dates() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const auto s = chartDateSeconds(text);
    QCOMPARE(s.has_value(), !shown.isEmpty());
    // Going to seconds and back to text catches a wrong day or month that has_value() alone would
    // not show.
    if (s) QCOMPARE(chartDateText(double(*s)), shown);
}

void TestChartPoints::times_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds"); // -1: refused
    // 12 * 3600 + 34 * 60 + 57 = 45297.
    QTest::newRow("stamp") << "12:34:57" << 45297;
    QTest::newRow("midnight") << "00:00:00" << 0;
    QTest::newRow("last second") << "23:59:59" << 86399;
    // The hour may have a single digit: 9 * 3600 + 5 * 60 = 32700.
    QTest::newRow("one hour digit") << "9:05:00" << 32700;
    // Midnight is 00:00:00 only, so the seconds stay within 0 and 86399.
    QTest::newRow("hour 24") << "24:00:00" << -1;
    QTest::newRow("minute 60") << "10:60:00" << -1;
    QTest::newRow("blank digit") << "10:0 :00" << -1;
    QTest::newRow("no seconds") << "10:00" << -1;
    QTest::newRow("fraction") << "10:00:00.5" << -1;
}

void TestChartPoints::times() {
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const auto s = chartTimeSeconds(text);
    // Zero seconds is a good result for midnight, so only a negative entry means refused.
    QCOMPARE(s.has_value(), seconds >= 0);
    if (s) QCOMPARE(*s, seconds);
}

void TestChartPoints::xOfZeroDateTime() {
    QCOMPARE(chartX(u"30/12/1899", u"00:00:00"), std::optional<double>(ZeroDateTimeX));
    // This fixes the scale: x counts seconds from the start of 1970, so one second after it is
    // 1.0.
    QCOMPARE(chartX(u"1970-01-01", u"00:00:01"), std::optional<double>(1.0));
    const double x = *chartX(u"2024-03-31", u"02:30:00");
    // A naive date-time: the night the clocks go forward in Europe has no gap.
    QCOMPARE(x - *chartX(u"2024-03-31", u"01:30:00"), 3600.0);
    QCOMPARE(chartDateText(x), QStringLiteral("31/03/2024"));
    QCOMPARE(chartTimeText(x), QStringLiteral("02:30:00"));
    // One second before the zero date-time x is negative, and the time must wrap to 23:59:59 while
    // the date goes back a day. A plain remainder of a negative number would give a negative time.
    QCOMPARE(chartTimeText(ZeroDateTimeX - 1), QStringLiteral("23:59:59"));
    QCOMPARE(chartDateText(ZeroDateTimeX - 1), QStringLiteral("29/12/1899"));
}

void TestChartPoints::numbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: refused
    QTest::newRow("stored") << "12.50" << 12.5;
    QTest::newRow("negative") << "-123.4" << -123.4;
    QTest::newRow("plus") << "+7" << 7.0;
    QTest::newRow("no integer part") << ".5" << 0.5;
    QTest::newRow("blanks around") << " 42.0 " << 42.0;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
    QTest::newRow("many digits") << "1234567890.1234567" << 1234567890.1234567;
    // A comma is refused both as decimal sign and as thousands mark, so the result does not depend
    // on the language of the system.
    QTest::newRow("comma decimal") << "12,5" << NoPoint;
    QTest::newRow("thousands group") << "1,234.5" << NoPoint;
    QTest::newRow("two points") << "1.2.3" << NoPoint;
    QTest::newRow("over range") << " oF " << NoPoint;
    QTest::newRow("failed read") << "Err" << NoPoint;
    QTest::newRow("empty") << "" << NoPoint;
    QTest::newRow("sign only") << "-" << NoPoint;
    // Common number parsers such as strtod accept the words nan and inf, so they have to be
    // refused on purpose; neither could be drawn.
    QTest::newRow("nan") << "nan" << NoPoint;
    QTest::newRow("inf") << "inf" << NoPoint;
}

void TestChartPoints::numbers() {
    QFETCH(QString, text);
    QFETCH(double, value);
    const auto v = chartNumber(text);
    QCOMPARE(v.has_value(), !std::isnan(value));
    if (v) QCOMPARE(*v, value);
}

// The expected heights are in series order. ok tells whether the row was read to its end; a value
// that is only skipped leaves it true.
void TestChartPoints::rules_data() {
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<ChartPointSettings>("settings");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<double>>("y"); // seven heights, NaN for no point

    const QString d = QStringLiteral("2024-05-06"), t = QStringLiteral("10:00:07");
    const ChartPointSettings s = defaults();
    // Only 100 switches an alarm on. The 39 in the last alarm gives a point at 0, not at 16 and
    // not at 39.
    QTest::newRow("all values") << Reading{d, t, {"250.5", "300", "45.2", "100", "100", "0", "39"}}
                                << s << true << QList<double>{250.5, 300, 45.2, 10, 12, 0, 0};
    QTest::newRow("alarms at their levels")
        << Reading{d, t, {"1", "2", "3", "100", "100", "100", "100"}} << s << true
        << QList<double>{1, 2, 3, 10, 12, 14, 16};
    QTest::newRow("measured Err plots the rest")
        << Reading{d, t, {"Err", "300", "45", "100", "0", "0", "0"}} << s << true
        << QList<double>{NoPoint, 300, 45, 10, 0, 0, 0};
    QTest::newRow("N.I. skipped everywhere")
        << Reading{d, t, {"N.I.", "N.I.", "N.I.", "N.I.", "N.I.", "N.I.", "N.I."}} << s << true
        << QList<double>{NoPoint, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint};
    QTest::newRow("measured over range skipped")
        << Reading{d, t, {" oF ", "300", "45", "0", "0", "0", "0"}} << s << true
        << QList<double>{NoPoint, 300, 45, 0, 0, 0, 0};
    QTest::newRow("measured under range skipped")
        << Reading{d, t, {" uF ", "300", "45", "0", "0", "0", "0"}} << s << true
        << QList<double>{NoPoint, 300, 45, 0, 0, 0, 0};
    // The blanks belong to the mark: " oF " is skipped as a measured value, while "oF" is just an
    // unreadable number and fails the row.
    QTest::newRow("over range without blanks fails")
        << Reading{d, t, {"oF", "300", "45", "0", "0", "0", "0"}} << s << false
        << QList<double>{NoPoint, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint};
    // The same mark fails the row in the set point. Values are taken in order and reading stops
    // there, so 250 stays and the later series get nothing, even the alarm at 100.
    QTest::newRow("set point over range fails the row")
        << Reading{d, t, {"250", " oF ", "45", "100", "0", "0", "0"}} << s << false
        << QList<double>{250, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint};
    QTest::newRow("power unreadable fails the row")
        << Reading{d, t, {"250", "300", "4,5", "100", "0", "0", "0"}} << s << false
        << QList<double>{250, 300, NoPoint, NoPoint, NoPoint, NoPoint, NoPoint};
    // An alarm is matched as text: "100.0" equals 100 as a number and is still off. An empty text
    // is off too, but Err gives no point at all.
    QTest::newRow("alarm over range is off")
        << Reading{d, t, {"1", "2", "3", " oF ", "100.0", "", "Err"}} << s << true
        << QList<double>{1, 2, 3, 0, 0, 0, NoPoint};
    QTest::newRow("date as shown") << Reading{"06/05/2024", t, {"1", "2", "3", "0", "0", "0", "0"}}
                                   << s << true << QList<double>{1, 2, 3, 0, 0, 0, 0};

    // A copy is changed, so that s still shows every series for the rows that use it.
    ChartPointSettings off = s;
    off.shown[SeriesSetPoint] = false;
    off.shown[SeriesAlarma3] = false;
    QTest::newRow("series off gets nothing")
        << Reading{d, t, {"1", "2", "3", "100", "100", "100", "100"}} << off << true
        << QList<double>{1, NoPoint, 3, 10, 12, NoPoint, 16};
    // "basura" would fail the row if it were read. That ok stays true shows that the text of a
    // hidden series is never looked at.
    QTest::newRow("series off is not read")
        << Reading{d, t, {"1", "basura", "3", "0", "0", "0", "0"}} << off << true
        << QList<double>{1, NoPoint, 3, 0, 0, NoPoint, 0};
    ChartPointSettings levels = s;
    // Alarm 2 has level 0 here, so it is drawn at the same height whether on or off; it must still
    // have a point.
    levels.alarmLevel = {255, 0, 1, 2};
    QTest::newRow("levels from the settings")
        << Reading{d, t, {"1", "2", "3", "100", "100", "100", "100"}} << levels << true
        << QList<double>{1, 2, 3, 255, 0, 1, 2};
}

void TestChartPoints::rules() {
    QFETCH(Reading, reading);
    QFETCH(ChartPointSettings, settings);
    QFETCH(bool, ok);
    QFETCH(QList<double>, y);
    const ChartReadingPoints p = points(reading, settings);
    QCOMPARE(p.ok, ok);
    // The rows of this table have a readable date and time, so x must be there even when a value
    // fails the row.
    QVERIFY(p.hasX);
    QCOMPARE(p.x, *chartX(reading.date, reading.time));
    for (int s = 0; s < ChartSeriesCount; ++s) {
        const double want = y[s];
        // NaN asks for no point. Otherwise the point must exist before its height is compared, and
        // that comparison is exact, without the tolerance QCOMPARE has.
        QVERIFY2(std::isnan(want) ? !p.has(s) : p.has(s) && p.y[std::size_t(s)] == want,
                 qPrintable(QStringLiteral("series %1").arg(s)));
    }
}

void TestChartPoints::failureKeepsEarlierValues() {
    // An unreadable date or time gives no point at all.
    for (const Reading& r : {Reading{"31/02/2024", "10:00:00", {"1", "2", "3", "0", "0", "0", "0"}},
                             Reading{"2024-02-01", "1000", {"1", "2", "3", "0", "0", "0", "0"}}}) {
        // The seven values are readable in both readings, so the failure can come only from the
        // day that does not exist or the time without colons. With no x there is no place for a
        // point, so the good values are not kept either.
        const ChartReadingPoints p = points(r, defaults());
        QVERIFY(!p.ok);
        QVERIFY(!p.hasX);
        for (int s = 0; s < ChartSeriesCount; ++s)
            QVERIFY(!p.has(s));
    }
}

// No application object is made: these tests only turn texts into numbers and back.
QTEST_APPLESS_MAIN(TestChartPoints)
#include "test_chart_points.moc"
