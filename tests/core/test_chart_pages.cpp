// Page arithmetic of the instrument chart: the page start, the page length
// from its two texts, and the last, first, next and previous pages with their
// numbers and button states, edges included.
#include "charts/chart_pages.h"
#include "charts/chart_time.h"
#include "instruments/setpoint_value.h"

#include <QTest>

namespace {

// The optional is dereferenced unchecked, so pass only texts that chartX accepts. The result is in
// seconds.
double at(const char* date, const char* time) {
    return *chartX(QString::fromLatin1(date), QString::fromLatin1(time));
}

constexpr double TenMinutes = 600;

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row, so
// the two names must change together.
class TestChartPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageStart_data();
    void pageStart();
    void pageLength_data();
    void pageLength();
    void emptyChartIsOnePageAtZero();
    void twoAndAHalfPages();
    void firstReadingOnThePageStart();
    void dataEndingOnAnEdgeKeepsNextEnabled();
    void firstPageAlwaysDisablesPrevious();
    void liveReadingAfterEmptyLoadCountsFromZero();
};

// A page starts at the smallest x taken down to a full ten seconds: 10:00:07 gives 10:00:00, and
// 10:00:10 stays.
void TestChartPages::pageStart_data() {
    QTest::addColumn<double>("smallest");
    QTest::addColumn<double>("start");
    QTest::newRow("seven seconds") << at("06/05/2024", "10:00:07") << at("06/05/2024", "10:00:00");
    QTest::newRow("on ten") << at("06/05/2024", "10:00:10") << at("06/05/2024", "10:00:10");
    QTest::newRow("fraction dropped")
        << at("06/05/2024", "12:34:57") + 0.8 << at("06/05/2024", "12:34:50");
    QTest::newRow("end of day") << at("06/05/2024", "23:59:59") << at("06/05/2024", "23:59:50");
    QTest::newRow("zero date-time") << ZeroDateTimeX << ZeroDateTimeX;
    // x is negative here, so rounding must go down and not towards zero: cutting 23:59:55 towards
    // zero would give midnight of the next day instead of 23:59:50.
    QTest::newRow("before the zero")
        << at("29/12/1899", "23:59:55") << at("29/12/1899", "23:59:50");
}

void TestChartPages::pageStart() {
    QFETCH(double, smallest);
    QFETCH(double, start);
    // QCOMPARE lets doubles differ by about one part in 10^12. For an x near 1.7e9 that is less
    // than 0.002 seconds, so a wrong second is still seen.
    QCOMPARE(chartPageStart(smallest), start);
}

void TestChartPages::pageLength_data() {
    QTest::addColumn<QString>("dias");
    QTest::addColumn<QString>("tiempo");
    QTest::addColumn<double>("length"); // 0: ConversionError
    QTest::newRow("defaults") << "01"
                              << "00:10:00" << 86400.0 + 600;
    QTest::newRow("time only") << "00"
                               << "00:10:00" << 600.0;
    // A blank is accepted in place of the first hour digit, though not within the minutes or in
    // the days, as the rows below show.
    QTest::newRow("one hour digit") << "00"
                                    << " 1:00:00" << 3600.0;
    QTest::newRow("days only") << "02"
                               << "00:00:00" << 2 * 86400.0;
    QTest::newRow("blank day digit") << "0 "
                                     << "00:10:00" << 0.0;
    QTest::newRow("blank first day digit") << " 1"
                                           << "00:10:00" << 0.0;
    QTest::newRow("sign") << "-1"
                          << "02:00:00" << 0.0;
    QTest::newRow("empty days") << ""
                                << "00:10:00" << 0.0;
    QTest::newRow("blank time digit") << "00"
                                      << "00:1 :00" << 0.0;
    // Both texts can be read, but a page of no length is refused. That is why 0 is free to stand
    // for the exception in this table.
    QTest::newRow("nothing at all") << "00"
                                    << "00:00:00" << 0.0;
}

void TestChartPages::pageLength() {
    QFETCH(QString, dias);
    QFETCH(QString, tiempo);
    QFETCH(double, length);
    if (length == 0) {
        QVERIFY_THROWS_EXCEPTION(ConversionError, chartPageLength(dias, tiempo));
    } else {
        QCOMPARE(chartPageLength(dias, tiempo), length);
    }
}

// With no points the zero date-time serves as both the smallest and the last x, and the result is
// still one whole page.
void TestChartPages::emptyChartIsOnePageAtZero() {
    const double start = chartPageStart(ZeroDateTimeX);
    const ChartPage p = chartLastPage(start, TenMinutes, ZeroDateTimeX);
    QCOMPARE(p.min, ZeroDateTimeX);
    QCOMPARE(p.max, ZeroDateTimeX + TenMinutes);
    QCOMPARE(p.number, 1);
    QCOMPARE(p.total, 1);
    QVERIFY(!p.nextEnabled);
}

void TestChartPages::twoAndAHalfPages() {
    const double first = at("06/05/2024", "10:00:07");
    const double last = at("06/05/2024", "10:25:00"); // 2.5 pages from 10:00:00
    const double start = chartPageStart(first);
    // From 10:00:00 to 10:25:00 is 1500 seconds, and 1500 / 600 = 2.5: two full pages and a third
    // that has begun, from 10:20:00 to 10:30:00.
    ChartPage p = chartLastPage(start, TenMinutes, last);
    QCOMPARE(p.number, 3);
    QCOMPARE(p.total, 3);
    QCOMPARE(p.min, at("06/05/2024", "10:20:00"));
    QCOMPARE(p.max, at("06/05/2024", "10:30:00"));
    QVERIFY(!p.nextEnabled);
    QVERIFY(p.previousEnabled);

    // The first reading decides the previous button: page 2 starts at 10:10:00, after 10:00:07, so
    // it is enabled, while page 1 starts before that reading and disables it.
    p = chartPreviousPage(p, TenMinutes, first);
    QCOMPARE(p.number, 2);
    QVERIFY(p.previousEnabled);
    QVERIFY(p.nextEnabled);
    p = chartPreviousPage(p, TenMinutes, first);
    QCOMPARE(p.number, 1);
    QCOMPARE(p.min, start);
    QVERIFY(!p.previousEnabled);
    QCOMPARE(p.total, 3);

    // The last reading decides the next button in the same way: page 2 ends at 10:20:00, before
    // 10:25:00, and page 3 ends after it.
    p = chartNextPage(p, TenMinutes, last);
    QCOMPARE(p.number, 2);
    QVERIFY(p.nextEnabled);
    p = chartNextPage(p, TenMinutes, last);
    QCOMPARE(p.number, 3);
    QVERIFY(!p.nextEnabled);
}

void TestChartPages::firstReadingOnThePageStart() {
    const double first = at("06/05/2024", "10:00:10");
    const double last = at("06/05/2024", "10:15:00");
    const double start = chartPageStart(first);
    QCOMPARE(start, first);
    ChartPage p = chartLastPage(start, TenMinutes, last);
    QCOMPARE(p.number, 2);
    p = chartPreviousPage(p, TenMinutes, first);
    QCOMPARE(p.number, 1);
    // The reading lies exactly on the edge: it belongs to the page before too.
    QVERIFY(p.previousEnabled);
    // One more step back gives page 0, from 09:50:10 to 10:00:10, with the first reading on its
    // right edge.
    p = chartPreviousPage(p, TenMinutes, first);
    QCOMPARE(p.number, 0);
    QCOMPARE(p.max, first);
    QVERIFY(!p.previousEnabled);
}

void TestChartPages::dataEndingOnAnEdgeKeepsNextEnabled() {
    const double start = at("06/05/2024", "10:00:00");
    const double last = at("06/05/2024", "10:20:00"); // exactly two pages
    ChartPage p = chartLastPage(start, TenMinutes, last);
    // 1200 / 600 is exactly 2, and a reading on an edge opens a new page, so the number is 2 + 1 =
    // 3.
    QCOMPARE(p.number, 3);
    QCOMPARE(p.min, last);
    p = chartFirstPage(p, start, TenMinutes);
    p = chartNextPage(p, TenMinutes, last);
    QCOMPARE(p.max, last);
    // Page 2 ends exactly at the last reading, and next stays enabled because page 3 holds that
    // reading too.
    QVERIFY(p.nextEnabled);
    p = chartNextPage(p, TenMinutes, last);
    QCOMPARE(p.number, 3);
    QVERIFY(!p.nextEnabled);
}

void TestChartPages::firstPageAlwaysDisablesPrevious() {
    const double start = at("06/05/2024", "10:00:00");
    ChartPage p = chartLastPage(start, TenMinutes, at("06/05/2024", "11:00:00"));
    // chartFirstPage is not given the first reading, so previous is off whatever the data. The
    // total stays 7, from 3600 / 600 + 1.
    p = chartFirstPage(p, start, TenMinutes);
    QCOMPARE(p.number, 1);
    QCOMPARE(p.total, 7);
    QVERIFY(!p.previousEnabled);
    QVERIFY(p.nextEnabled);
    QCOMPARE(p.min, start);
    QCOMPARE(p.max, start + TenMinutes);
}

void TestChartPages::liveReadingAfterEmptyLoadCountsFromZero() {
    const double reading = at("06/05/2024", "10:03:00");
    const ChartPage p = chartLastPage(ZeroDateTimeX, TenMinutes, reading);
    QVERIFY(p.min <= reading && reading < p.max);
    // Whole seconds are held exactly in a double, so the remainder can be compared with 0.0.
    QCOMPARE(std::fmod(p.min - ZeroDateTimeX, TenMinutes), 0.0);
    // The pages run from 30/12/1899 without a break, which makes the number large: 6540253 for
    // this reading.
    QCOMPARE(p.number, qint64((reading - ZeroDateTimeX) / TenMinutes) + 1);
}

QTEST_APPLESS_MAIN(TestChartPages)
#include "test_chart_pages.moc"
