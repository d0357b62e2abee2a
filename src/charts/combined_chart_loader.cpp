#include "charts/combined_chart_loader.h"

#include "charts/chart_time.h"
#include "charts/combined_series.h"
#include "storage/database.h"

QString CombinedChartLoader::joinedSql(const TDatabase& db, const QString& pass,
                                       const QStringList& columns) {
    // Qt's driver makes a value of every column of every row; one joined text
    // per row, built by the database (a NULL gives an empty text), is far
    // cheaper. The pass keeps its own order: the database reads a subquery's
    // rows in its ORDER BY when the outer query has none.
    QStringList names;
    for (const QString& c : columns)
        names << db.quoted(c);
    return QStringLiteral("SELECT %1 FROM (%2) AS pass")
        .arg(db.joinedTexts(names, QChar(FieldSeparator)), pass);
}

CombinedChartLoader::CombinedChartLoader(TDatabase& db, const QString& pass,
                                         const QVariantList& passValues, const QStringList& columns,
                                         std::vector<int> values, qint64 count,
                                         ChartPointSink& sink)
    : ChartStepLoader(db, sink, values.size(), false), m_values(std::move(values)) {
    start(joinedSql(db, pass, columns), passValues, count);
}

bool CombinedChartLoader::readRow(QStringView text) {
    const QChar separator(FieldSeparator);
    const std::size_t columns = m_values.size();
    qsizetype from = text.indexOf(separator);
    const qsizetype timeEnd = from < 0 ? -1 : text.indexOf(separator, from + 1);
    const QStringView date = from < 0 ? text : text.first(from);
    const QStringView time = from < 0      ? QStringView()
                             : timeEnd < 0 ? text.sliced(from + 1)
                                           : text.sliced(from + 1, timeEnd - from - 1);
    // A row without a readable date and time is skipped whole, silently.
    const auto x = chartX(date, time);
    if (!x || (timeEnd < 0 && columns != 0)) return true;
    from = timeEnd;
    for (std::size_t c = 0; c < columns && from >= 0; ++c) {
        const qsizetype to = text.indexOf(separator, from + 1);
        const QStringView value =
            to < 0 ? text.sliced(from + 1) : text.sliced(from + 1, to - from - 1);
        from = to;
        const auto y = CombinedSeries::y(m_values[c], value, CombinedSeries::Rule::Load);
        if (y) addPoint(int(c), *x, *y);
    }
    return true;
}
