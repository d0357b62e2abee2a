#pragma once
// The point rules shared by the full load and the live append: which of a
// reading's seven values become points, at what height, and when a reading
// fails (a date, time or number that cannot be read).

#include <QStringView>

#include <array>
#include <cmath>
#include <optional>

struct TGindividual;

// The seven series of an instrument chart, in the order the values are handled.
enum ChartSeries {
    SeriesValorActual,
    SeriesSetPoint,
    SeriesPotencia,
    SeriesAlarma1,
    SeriesAlarma2,
    SeriesAlarma3,
    SeriesAlarma4,
    ChartSeriesCount
};

// What the rules need from the instrument's chart settings.
struct ChartPointSettings {
    std::array<bool, ChartSeriesCount> shown{};
    std::array<double, 4> alarmLevel{}; // NivelAl1 .. NivelAl4

    static ChartPointSettings from(const TGindividual& g);
};

// The nine texts of a reading: date, time, then the seven values in series order.
struct ChartReadingTexts {
    QStringView date, time;
    std::array<QStringView, ChartSeriesCount> values;
};

struct ChartReadingPoints {
    double x = 0;      // valid when hasX
    bool hasX = false; // the date and time were readable
    bool ok = true;    // false: the reading failed; points before the failure stay
    std::array<double, ChartSeriesCount> y; // NaN where the reading gives no point

    ChartReadingPoints() { y.fill(std::nan("")); }
    static ChartReadingPoints failed() {
        ChartReadingPoints p;
        p.ok = false;
        return p;
    }
    bool has(int series) const { return !std::isnan(y[std::size_t(series)]); }
};

ChartReadingPoints chartPoints(const ChartReadingTexts& texts, const ChartPointSettings& settings);

// A stored value as a number: "." decimals, an optional sign and exponent,
// blanks around it allowed, no thousands separator; nothing otherwise.
std::optional<double> chartNumber(QStringView text);
