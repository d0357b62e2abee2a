/*
 * Runs one query and feeds its rows to the derived loader a slice at a time. start must come
 * first: it executes the statement and registers the close listener. Each step then fetches rows
 * and gives them to readRow, which answers through addPoint, and that passes the points to the
 * sink. Running out of rows sets m_finished and end sets m_ended; either one releases the query
 * and fixes what later steps return.
 */
#include "charts/chart_step_loader.h"

#include "storage/database.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QVariant>

#include <limits>

ChartStepLoader::ChartStepLoader(TDatabase& db, ChartPointSink& sink, std::size_t series,
                                 bool stopAtCount)
    : m_db(db), m_sink(sink), m_stopAtCount(stopAtCount), m_sorted(series, 1),
      m_lastX(series, -std::numeric_limits<double>::infinity()) {}

ChartStepLoader::~ChartStepLoader() {
    // Reset before anything else so that the listener's weak pointer expires; the listener tests
    // it ahead of the members, which are gone by then.
    m_alive.reset();
    if (m_closeListener) m_db.removeCloseListener(m_closeListener);
}

void ChartStepLoader::start(const QString& sql, const QVariantList& values, qint64 count) {
    m_count = count;
    m_query = QSqlQuery(m_db.database());
    m_query.setForwardOnly(m_db.streamsResults());
    if (!m_query.prepare(sql)) throw TDatabaseError(m_query.lastError().text());
    TDatabase::run(m_query, values);

    std::weak_ptr<bool> alive = m_alive;
    m_closeListener = m_db.addCloseListener([this, alive] {
        if (alive.expired() || m_ended || m_finished) return;
        end();
        // A copy: the owner may destroy this loader from inside the call.
        const auto tell = onConnectionClosing;
        if (tell) tell();
    });
}

void ChartStepLoader::release() {
    m_query.finish();
    // Assigning an empty query also drops the tie to the connection, which finish() alone would
    // keep.
    m_query = QSqlQuery();
}

void ChartStepLoader::end() {
    if (m_ended || m_finished) return;
    m_ended = true;
    release();
}

void ChartStepLoader::addPoint(int series, double x, double y) {
    const std::size_t s = std::size_t(series);
    // An equal X keeps the series sorted, and the starting value of minus infinity lets any first
    // point pass.
    if (x < m_lastX[s]) m_sorted[s] = 0;
    m_lastX[s] = x;
    m_sink.add(series, x, y);
}

ChartStepLoader::Outcome ChartStepLoader::step(std::chrono::nanoseconds budget,
                                               bool cancelRequested) {
    if (m_ended) return Outcome::Ended;
    if (m_finished) return Outcome::Finished;
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetNs = budget.count();
    QString row;
    while (!m_stopAtCount || m_index < m_count) {
        if (!m_query.next()) {
            if (m_query.lastError().isValid()) throw TDatabaseError(m_query.lastError().text());
            // Rows removed since the count: nothing more to read.
            break;
        }
        row = m_query.value(0).toString();
        const bool ok = readRow(row);
        // Counted even when the row failed, so index() covers it and the next step goes on with
        // the row after it.
        ++m_index;
        // A failing row is not counted towards the cancel checkpoint.
        if (!ok) return Outcome::RowFailed;
        if (++m_rowCounter == 50) {
            m_rowCounter = 0;
            if (cancelRequested) return Outcome::CancelCheckpoint;
        }
        // The clock is read on no more than one row in 32 (rows 32, 64, 96), so a step can overrun
        // its budget slightly, and even a zero budget makes progress.
        if ((m_index & 31) == 0 && clock.nsecsElapsed() >= budgetNs) return Outcome::Yielded;
    }
    m_finished = true;
    release();
    return Outcome::Finished;
}
