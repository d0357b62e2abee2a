#pragma once
// The text a metrics scraper reads from GET /metrics (exposition format
// 0.0.4): per family a "# HELP" and a "# TYPE" line, then one line per
// sample, "name{label="value",...} value". Building the families and writing
// them are kept apart so that the text is a pure function of the figures.

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

using MetricLabels = std::vector<std::pair<QString, QString>>;

enum class MetricType { Counter, Gauge, Histogram };

// One line of a family. suffix follows the family's name ("_bucket", "_sum",
// "_count" of a histogram; empty otherwise).
struct MetricSample {
    QString suffix;
    MetricLabels labels;
    double value = 0;
};

struct MetricFamily {
    QString name;
    QString help;
    MetricType type = MetricType::Gauge;
    std::vector<MetricSample> samples;
};

// Observations counted into buckets by their upper bound (seconds, say).
// counts[i] holds the observations in (bounds[i-1], bounds[i]]; the last
// element those above every bound. Adding one costs a short scan.
struct MetricHistogram {
    std::vector<double> bounds; // ascending
    std::vector<quint64> counts;
    double sum = 0;
    quint64 count = 0;

    explicit MetricHistogram(std::vector<double> upperBounds = {});
    void observe(double value);
};

// Adds a histogram's samples to family: the cumulative "_bucket" lines, one
// per bound and one le="+Inf" equal to the count, then "_sum" and "_count".
void appendHistogram(MetricFamily& family, const MetricLabels& labels,
                     const MetricHistogram& histogram);

// A sample value as the format writes it: integers without a fraction, other
// values in their shortest exact form, "+Inf", "-Inf", "NaN".
QString metricValueText(double value);

// A label value with backslash, double quote and line feed escaped.
QString escapedLabelValue(const QString& value);

// The families as the exposition text (UTF-8). Labels with an empty value are
// left out, as the format treats them as absent.
QByteArray renderExposition(const std::vector<MetricFamily>& families);

// The Content-Type of that text.
inline constexpr char ExpositionContentType[] = "text/plain; version=0.0.4; charset=utf-8";
