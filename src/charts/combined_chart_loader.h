#pragma once
// CombinedChartLoader: the full load of the combined chart, run in steps so
// that the window's event loop goes on between them. It reads exactly the
// rows the combined table window shows, in its order: the statement is that
// window's one pass over its selection (Fecha, Hora, then the plotted
// columns), which the loader wraps so that each row arrives as one joined
// text. Every usable value goes to the sink as a point of its column; a row
// whose date or time cannot be read, or a value that is no number, is
// skipped without a word.
//
// The query never outlives the connection: when the connection is about to
// close, the loader lets the query go, ends, and tells its owner.

#include "charts/chart_loader.h"
#include "charts/combined_series.h"

#include <QSqlQuery>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class TDatabase;

class CombinedChartLoader {
public:
    enum class Outcome {
        Yielded,          // the step's time is up; call step() again
        CancelCheckpoint, // 50 rows since the last check and cancelling was requested
        Finished,         // every row is read
        Ended,            // end() was called or the connection closed
    };

    // pass: a statement (with its values) whose columns are Fecha, Hora and
    // then one per entry of values (the ChartSeries of each column); count:
    // the rows it gives, for the progress. Points go to sink with the index
    // of their column in values; sink must outlive the loader. Throws
    // TDatabaseError.
    CombinedChartLoader(TDatabase& db, const QString& pass, const QVariantList& passValues,
                        const QStringList& columns, std::vector<int> values, qint64 count,
                        ChartPointSink& sink);
    ~CombinedChartLoader();
    CombinedChartLoader(const CombinedChartLoader&) = delete;
    CombinedChartLoader& operator=(const CombinedChartLoader&) = delete;

    qint64 count() const { return m_count; }
    qint64 index() const { return m_index; }

    // Reads rows until budget has passed, a checkpoint of 50 rows finds
    // cancelRequested, or the rows are done. Throws TDatabaseError.
    Outcome step(std::chrono::nanoseconds budget, bool cancelRequested);

    void end();
    bool ended() const { return m_ended; }
    std::function<void()> onConnectionClosing;

    // True while every point of the column came in non-decreasing X.
    bool sorted(int column) const { return m_sorted[std::size_t(column)]; }

    // The wrapping of a one-pass statement into one joined text per row.
    static QString joinedSql(const TDatabase& db, const QString& pass, const QStringList& columns);

private:
    TDatabase& m_db;
    std::vector<int> m_values;
    QSqlQuery m_query;
    qint64 m_count = 0;
    qint64 m_index = 0;
    int m_rowCounter = 0;
    bool m_ended = false;
    bool m_finished = false;
    ChartPointSink& m_sink;
    std::vector<char> m_sorted;
    std::vector<double> m_lastX;
    int m_closeListener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
