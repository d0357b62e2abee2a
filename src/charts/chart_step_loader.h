#pragma once
// ChartStepLoader: what the two chart loaders share. A full load runs in
// steps so that the window's event loop goes on between them: each step
// reads rows of one forward-only query through the program's one connection
// until its time is up, and hands every row, joined into one text by the
// database, to the loader's own reading; the points go to a sink, series by
// series (a series is whatever the loader numbers: an instrument's value, a
// column of the combined table).
//
// The query never outlives the connection: when the connection is about to
// close, the loader lets the query go, ends, and tells its owner.

#include <QSqlQuery>
#include <QStringView>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class TDatabase;

// Where the loaded points go.
class ChartPointSink {
public:
    virtual ~ChartPointSink() = default;
    // Room for count points of a series that is shown (before any point).
    virtual void reserve(int series, qint64 count) = 0;
    virtual void add(int series, double x, double y) = 0;
};

class ChartStepLoader {
public:
    enum class Outcome {
        Yielded,          // the step's time is up; call step() again
        CancelCheckpoint, // 50 rows since the last check and cancelling was requested
        RowFailed,        // the last row could not be plotted (its earlier points stay)
        Finished,         // every row is read
        Ended,            // end() was called or the connection closed
    };

    virtual ~ChartStepLoader();
    ChartStepLoader(const ChartStepLoader&) = delete;
    ChartStepLoader& operator=(const ChartStepLoader&) = delete;

    // Rows counted when the load began (the gauge's maximum).
    qint64 count() const { return m_count; }
    // Rows read so far.
    qint64 index() const { return m_index; }

    // Reads rows until budget has passed, a checkpoint of 50 counted rows
    // finds cancelRequested, a row fails, or the rows are done. Throws
    // TDatabaseError when the query fails.
    Outcome step(std::chrono::nanoseconds budget, bool cancelRequested);

    // Lets the query go; later steps return Ended.
    void end();
    bool ended() const { return m_ended; }
    // Called once the connection is about to close and the query is gone.
    std::function<void()> onConnectionClosing;

    // True while every point of the series came in non-decreasing X.
    bool sorted(int series) const { return m_sorted[std::size_t(series)] != 0; }

    // The unit separator between the texts of a row (no reading holds it).
    static constexpr char16_t FieldSeparator = u'\x1f';

protected:
    // series: how many series the points are numbered in. With
    // stopAtCount the load reads no more than count rows (rows stored
    // since the count wait for the next load).
    ChartStepLoader(TDatabase& db, ChartPointSink& sink, std::size_t series, bool stopAtCount);

    // Prepares and runs the statement; count is the rows it is expected to
    // give, for the progress. Throws TDatabaseError.
    void start(const QString& sql, const QVariantList& values, qint64 count);

    // One joined row; false when the row fails (its points added so far stay).
    virtual bool readRow(QStringView row) = 0;
    // A point of the row being read.
    void addPoint(int series, double x, double y);

    TDatabase& database() const { return m_db; }
    ChartPointSink& sink() const { return m_sink; }

private:
    void release();

    TDatabase& m_db;
    ChartPointSink& m_sink;
    const bool m_stopAtCount;
    QSqlQuery m_query;
    qint64 m_count = 0;
    qint64 m_index = 0;
    int m_rowCounter = 0;
    bool m_ended = false;
    bool m_finished = false;
    std::vector<char> m_sorted;
    std::vector<double> m_lastX;
    int m_closeListener = 0;
    // Tells a close listener run from a copy of the listener list that this
    // loader is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
