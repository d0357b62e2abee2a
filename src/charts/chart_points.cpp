/*
 * Turns the texts of one reading into chart points. chartPoints settles the X first, since no
 * value can be placed without it, then takes the series in order: hidden ones and error markers
 * are passed over, alarms become a level or zero, and the rest go through chartNumber. That tries
 * the quick plainDecimal before the C locale. The first unreadable value ends the reading, and
 * later series get no point.
 */
#include "charts/chart_points.h"

#include "charts/chart_time.h"
#include "instruments/instrument_model.h"

#include <QLocale>

namespace {

bool isMarker(QStringView t, QStringView marker) {
    return t == marker;
}

bool failedRead(QStringView t) {
    return isMarker(t, u"Err") || isMarker(t, u"N.I.");
}

// The markers include their blanks, so the text must be compared before any trimming.
bool outOfRange(QStringView t) {
    return isMarker(t, u" oF ") || isMarker(t, u" uF ");
}

// The common form "-123.45" without a detour through the locale; exact since
// the digits (at most 15) and the power of ten are both exact doubles.
std::optional<double> plainDecimal(QStringView t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    qint64 mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // Leading zeros count as well; a longer run is left to the locale in chartNumber.
            if (++digits > 15) return std::nullopt;
            mantissa = mantissa * 10 + (c - u'0');
            decimals += point;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // For "-123.45" the mantissa is 12345 and decimals is 2, so 12345 / 100 gives 123.45, negated
    // below.
    const double v = double(mantissa) / powers[decimals];
    return negative ? -v : v;
}

} // namespace

ChartPointSettings ChartPointSettings::from(const TGindividual& g) {
    ChartPointSettings s;
    s.shown = {g.ValorM, g.SetP, g.Pot, g.Al11, g.Al22, g.Al33, g.Al44};
    s.alarmLevel = {double(g.NivelAl1), double(g.NivelAl2), double(g.NivelAl3), double(g.NivelAl4)};
    return s;
}

std::optional<double> chartNumber(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (const auto v = plainDecimal(t)) return v;
    // Rare forms (exponents, long digit runs) through the C locale, refusing groups.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(t, &ok);
    // NaN means "no point" in ChartReadingPoints, so a text read as NaN has to be refused here or
    // the reading would pass with its value missing.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

ChartReadingPoints chartPoints(const ChartReadingTexts& texts, const ChartPointSettings& settings) {
    ChartReadingPoints p;
    const auto x = chartX(texts.date, texts.time);
    if (!x) {
        p.ok = false;
        return p;
    }
    p.x = *x;
    p.hasX = true;
    for (int s = 0; s < ChartSeriesCount; ++s) {
        const std::size_t i = std::size_t(s);
        const QStringView t = texts.values[i];
        // Tested before any parsing, so an unreadable text in a hidden series does not fail the
        // reading.
        if (!settings.shown[i] || failedRead(t)) continue;
        if (s >= SeriesAlarma1) {
            // An alarm is on or off: a point at its level or on the zero line.
            p.y[i] = t == u"100" ? settings.alarmLevel[i - SeriesAlarma1] : 0.0;
            continue;
        }
        // In the set point or power series the same marker reaches chartNumber and fails the
        // reading.
        if (s == SeriesValorActual && outOfRange(t)) continue;
        const auto v = chartNumber(t);
        if (!v) {
            p.ok = false;
            return p;
        }
        p.y[i] = *v;
    }
    return p;
}
