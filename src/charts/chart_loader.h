#pragma once
// ChartLoader: the full load of an instrument chart, run in steps so that the
// window's event loop goes on between them. It runs its own forward-only
// query over the instrument's table, ordered by Id, through the program's one
// connection, applies the point rules to each row and hands the points to a
// sink, series by series; the window's sink fills buffers in the form its
// graphs keep, so that they take them over at the end without a copy.
//
// The query never outlives the connection: when the connection is about to
// close, the loader lets the query go, ends, and tells its owner.

#include "charts/chart_points.h"

#include <QSqlQuery>

#include <chrono>
#include <functional>
#include <memory>

class TDatabase;

// Where the loaded points go.
class ChartPointSink {
public:
    virtual ~ChartPointSink() = default;
    // Room for count points of a series that is shown (before any point).
    virtual void reserve(int series, qint64 count) = 0;
    virtual void add(int series, double x, double y) = 0;
};

class ChartLoader {
public:
    enum class Outcome {
        Yielded,          // the step's time is up; call step() again
        CancelCheckpoint, // 50 rows since the last check and cancelling was requested
        RowFailed,        // the last row could not be plotted (its earlier points stay)
        Finished,         // every counted row is read
        Ended,            // end() was called or the connection closed
    };

    // Counts instrument n's rows and starts the query over them; the points
    // go to sink, which must outlive the loader. Throws TDatabaseError.
    ChartLoader(TDatabase& db, int n, const ChartPointSettings& settings, ChartPointSink& sink);
    ~ChartLoader();
    ChartLoader(const ChartLoader&) = delete;
    ChartLoader& operator=(const ChartLoader&) = delete;

    // Rows counted when the load began (Label3, the gauge's maximum).
    qint64 count() const { return m_count; }
    // Rows read so far.
    qint64 index() const { return m_index; }

    // Reads rows until budget has passed, a checkpoint of 50 plotted rows
    // finds cancelRequested, a row fails, or the rows are done. Throws
    // TDatabaseError when the query fails.
    Outcome step(std::chrono::nanoseconds budget, bool cancelRequested);

    // Lets the query go; later steps return Ended.
    void end();
    bool ended() const { return m_ended; }
    // Called once the connection is about to close and the query is gone.
    std::function<void()> onConnectionClosing;

    // True while every point of the series came in non-decreasing X.
    bool sorted(int series) const { return m_sorted[std::size_t(series)]; }

private:
    TDatabase& m_db;
    ChartPointSettings m_settings;
    QSqlQuery m_query;
    qint64 m_count = 0;
    qint64 m_index = 0;
    int m_rowCounter = 0;
    bool m_ended = false;
    bool m_finished = false;
    ChartPointSink& m_sink;
    std::array<bool, ChartSeriesCount> m_sorted;
    std::array<double, ChartSeriesCount> m_lastX;
    int m_closeListener = 0;
    // Tells a close listener run from a copy of the listener list that this
    // loader is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
