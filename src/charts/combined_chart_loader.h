#pragma once
// CombinedChartLoader: the full load of the combined chart (see
// chart_step_loader.h for the steps). It reads exactly the rows the combined
// table window shows, in its order: the statement is that window's one pass
// over its selection (Fecha, Hora, then the plotted columns), which the
// loader wraps so that each row arrives as one joined text. Every usable
// value goes to the sink as a point of its column; a row whose date or time
// cannot be read, or a value that is no number, is skipped without a word.

#include "charts/chart_step_loader.h"

#include <QStringList>

#include <vector>

class CombinedChartLoader : public ChartStepLoader {
public:
    // pass: a statement (with its values) whose columns are Fecha, Hora and
    // then one per entry of values (the ChartSeries of each column); count:
    // the rows it gives, for the progress. Points go to sink with the index
    // of their column in values; sink must outlive the loader. Throws
    // TDatabaseError.
    CombinedChartLoader(TDatabase& db, const QString& pass, const QVariantList& passValues,
                        const QStringList& columns, std::vector<int> values, qint64 count,
                        ChartPointSink& sink);

    // The wrapping of a one-pass statement into one joined text per row.
    static QString joinedSql(const TDatabase& db, const QString& pass, const QStringList& columns);

private:
    bool readRow(QStringView row) override;

    std::vector<int> m_values;
};
