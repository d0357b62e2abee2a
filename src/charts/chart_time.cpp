/*
 * Converts between date and time texts and chart X values, which are seconds from 01/01/1970 with
 * no time zone applied. chartX adds the midnight from chartDateSeconds to the time of day from
 * chartTimeSeconds and gives nothing if either fails. chartDateText and chartTimeText go the other
 * way; both floor X to the same whole second, so date and time agree before 1970 too.
 */
#include "charts/chart_time.h"

#include <cmath>

namespace {

// Value of the two-digit field at text[pos], or -1.
int twoDigits(QStringView text, qsizetype pos) {
    // Both positions must lie inside the text; the callers check its length first.
    const char16_t a = text[pos].unicode(), b = text[pos + 1].unicode();
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9') return -1;
    return (a - u'0') * 10 + (b - u'0');
}

int fourDigits(QStringView text, qsizetype pos) {
    const int hi = twoDigits(text, pos), lo = twoDigits(text, pos + 2);
    return hi < 0 || lo < 0 ? -1 : hi * 100 + lo;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Days from 01/01/1970 to a civil date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last. For 01/03/2000, era is 5 and doe is 0, giving 5 * 146097 - 719468 = 11017
    // days.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(qint64 z, int& y, int& m, int& d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399; without the correction it would be 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

qint64 wholeSeconds(double x) {
    // A cast alone would round towards zero: -0.5 belongs to second -1, not to second 0.
    return qint64(std::floor(x));
}

} // namespace

std::optional<qint64> chartDateSeconds(QStringView text) {
    if (text.size() != 10) return std::nullopt;
    int y, m, d;
    if (text[4] == u'-' && text[7] == u'-') {
        y = fourDigits(text, 0);
        m = twoDigits(text, 5);
        d = twoDigits(text, 8);
    } else if (text[2] == u'/' && text[5] == u'/') {
        d = twoDigits(text, 0);
        m = twoDigits(text, 3);
        y = fourDigits(text, 6);
    } else {
        return std::nullopt;
    }
    // An unreadable field is -1 and fails here. The month must be tested before daysInMonth, which
    // uses it as an array index.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    return daysFromCivil(y, m, d) * SecondsPerDay;
}

std::optional<qint32> chartTimeSeconds(QStringView text) {
    qsizetype h = 0;
    int hours;
    if (text.size() == 8) {
        hours = twoDigits(text, 0);
        h = 2;
    } else if (text.size() == 7 && text[0] >= u'0' && text[0] <= u'9') {
        // A one-digit hour, as in "9:05:00", puts the first colon at position 1 instead of 2; h
        // holds that position for the checks below.
        hours = text[0].unicode() - u'0';
        h = 1;
    } else {
        return std::nullopt;
    }
    if (text[h] != u':' || text[h + 3] != u':') return std::nullopt;
    const int minutes = twoDigits(text, h + 1), seconds = twoDigits(text, h + 4);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

std::optional<double> chartX(QStringView date, QStringView time) {
    const auto day = chartDateSeconds(date);
    if (!day) return std::nullopt;
    const auto seconds = chartTimeSeconds(time);
    if (!seconds) return std::nullopt;
    return double(*day + *seconds);
}

QString chartDateText(double x) {
    const qint64 s = wholeSeconds(x);
    qint64 days = s / SecondsPerDay;
    // Division rounds towards zero: for s = -1 it gives day 0 with remainder -1, and the step down
    // makes it day -1, 31/12/1969.
    if (s % SecondsPerDay < 0) --days;
    int y, m, d;
    civilFromDays(days, y, m, d);
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

QString chartTimeText(double x) {
    qint64 t = wholeSeconds(x) % SecondsPerDay;
    if (t < 0) t += SecondsPerDay;
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600, 2, 10, QLatin1Char('0'))
        .arg(t / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}
