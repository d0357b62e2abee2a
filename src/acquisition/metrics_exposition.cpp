/*
 * Collects observations into histogram buckets and turns metric families into the text a scraper
 * reads. Buckets are stored separately and are summed only in appendHistogram, which adds the
 * finished samples to a family. renderExposition then writes the families in the order given,
 * passing help, labels and values through the escaping and number helpers. No state is kept
 * outside the arguments.
 */
#include "acquisition/metrics_exposition.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

// counts is sized from bounds, not from the moved-from argument, which relies on bounds being
// declared first in the struct. The extra element takes values above the last bound.
MetricHistogram::MetricHistogram(std::vector<double> upperBounds)
    : bounds(std::move(upperBounds)), counts(bounds.size() + 1, 0) {}

void MetricHistogram::observe(double value) {
    // Finds the first bound not below value, so a value equal to a bound falls in that bound's
    // bucket. With bounds 1 and 5, the values 1, 3 and 9 go to elements 0, 1 and 2.
    const auto at = std::lower_bound(bounds.begin(), bounds.end(), value);
    ++counts[std::size_t(at - bounds.begin())];
    sum += value;
    ++count;
}

void appendHistogram(MetricFamily& family, const MetricLabels& labels,
                     const MetricHistogram& histogram) {
    quint64 cumulative = 0;
    for (std::size_t i = 0; i < histogram.bounds.size(); ++i) {
        cumulative += i < histogram.counts.size() ? histogram.counts[i] : 0;
        MetricLabels withBound = labels;
        withBound.emplace_back(QStringLiteral("le"), metricValueText(histogram.bounds[i]));
        family.samples.push_back({QStringLiteral("_bucket"), withBound, double(cumulative)});
    }
    MetricLabels infinite = labels;
    infinite.emplace_back(QStringLiteral("le"), QStringLiteral("+Inf"));
    family.samples.push_back({QStringLiteral("_bucket"), infinite, double(histogram.count)});
    family.samples.push_back({QStringLiteral("_sum"), labels, histogram.sum});
    family.samples.push_back({QStringLiteral("_count"), labels, double(histogram.count)});
}

QString metricValueText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // Counters up to 2^53 are exact in a double and read best without an exponent.
    constexpr double ExactIntegers = 9007199254740992.0;
    // The size test also keeps the cast to qint64 within range.
    if (value == std::trunc(value) && std::fabs(value) < ExactIntegers)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString escapedLabelValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    // One pass over the input, so the backslashes it adds are not escaped again.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

namespace {

// HELP text escapes only backslash and line feed.
QString escapedHelp(const QString& help) {
    QString out = help;
    // Backslashes go first; the other way round, the one added for a line feed would be doubled.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return out;
}

const char* typeName(MetricType type) {
    switch (type) {
    case MetricType::Counter:
        return "counter";
    case MetricType::Histogram:
        return "histogram";
    case MetricType::Gauge:
        break;
    }
    return "gauge";
}

QString labelsText(const MetricLabels& labels) {
    QStringList parts;
    for (const auto& [name, value] : labels)
        if (!value.isEmpty())
            parts << name + QLatin1String("=\"") + escapedLabelValue(value) + QLatin1Char('"');
    // With no label left, the braces are omitted too.
    return parts.isEmpty() ? QString() : QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

QByteArray renderExposition(const std::vector<MetricFamily>& families) {
    QString text;
    for (const MetricFamily& f : families) {
        text += QLatin1String("# HELP ") + f.name + QLatin1Char(' ') + escapedHelp(f.help) +
                QLatin1Char('\n');
        text += QLatin1String("# TYPE ") + f.name + QLatin1Char(' ') +
                QLatin1String(typeName(f.type)) + QLatin1Char('\n');
        for (const MetricSample& s : f.samples)
            text += f.name + s.suffix + labelsText(s.labels) + QLatin1Char(' ') +
                    metricValueText(s.value) + QLatin1Char('\n');
    }
    return text.toUtf8();
}
