/*
 * Writes prepared INSERTs straight to the file while nothing waits and, once one finds the file
 * busy, keeps rows in m_rows until they go in. store() is the entry; attempt() opens a transaction
 * over the front rows, tries its COMMIT and, through the timer, runs again until the queue is
 * empty. m_inTransaction ties these together: it counts the rows at the front of m_rows that the
 * open transaction already holds. Rows leave m_rows after their commit succeeds or in detach(),
 * which has to run while the connection is still open.
 */
#include "storage/held_row_queue.h"

#include "storage/database_error.h"
#include "storage/sqlite_dialect.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <algorithm>

// The default level is warning, so the debug line in store() shows only when a logging rule turns
// it on.
Q_LOGGING_CATEGORY(lcHeldRows, "movira.database.held", QtWarningMsg)

namespace {

bool busy(const QSqlError& error) {
    return SqliteDialect::isBusy(error.nativeErrorCode());
}

QString describe(const QSqlError& error, const QString& path) {
    return SqliteDialect::describeError(error.nativeErrorCode(), error.text().trimmed(), path);
}

} // namespace

HeldRowQueue::HeldRowQueue(const QString& connectionName, const QString& path, QObject* parent)
    : QObject(parent), m_connection(connectionName), m_path(path) {
    // Single shot, since attempt() decides itself whether another try is needed and how soon.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HeldRowQueue::attempt);
}

HeldRowQueue::~HeldRowQueue() {
    detach();
}

void HeldRowQueue::store(QSqlQuery& insert, const QVariantList& values) {
    if (m_rows.empty()) {
        for (int i = 0; i < values.size(); ++i)
            insert.bindValue(i, values.at(i));
        if (insert.exec()) {
            insert.finish();
            return;
        }
        // Copied before finish(), which resets the query and can clear its error.
        const QSqlError error = insert.lastError();
        insert.finish();
        // A commit that met a reader is rolled back whole: the row is not in
        // the file and is kept here instead.
        if (!busy(error)) throw TDatabaseError(describe(error, {}), error.text().trimmed());
    }
    if (int(m_rows.size()) >= MaxRows)
        throw TDatabaseError(QStringLiteral("La base de datos %1 está en uso por otro programa "
                                            "que la lee: ya esperan %2 filas")
                                 .arg(m_path)
                                 .arg(m_rows.size()));
    if (m_rows.empty()) {
        // Set only as the queue leaves empty, so it stays the time of the oldest row while others
        // join.
        m_since = QDateTime::currentDateTime();
        m_heldInWait = 0;
        qCDebug(lcHeldRows) << "rows wait for a reader of" << m_path;
        Q_EMIT notice(QStringLiteral("La base de datos %1 está en uso por otro programa que la "
                                     "lee: las filas esperan y se graban en orden en cuanto lo "
                                     "deje")
                          .arg(m_path));
    }
    // The SQL text is kept rather than the caller's query, so statement() can prepare it again
    // whatever insert is used for by then.
    m_rows.push_back({insert.lastQuery(), values});
    ++m_heldInWait;
    // The first row is tried again at once: the commit that waits keeps new
    // readers out from now on.
    if (m_rows.size() == 1 && m_inTransaction == 0) {
        attempt();
        return;
    }
    // A row that comes while a commit waits joins it, so it goes in with the
    // same commit rather than waiting for the next reader too.
    if (m_inTransaction > 0 && m_inTransaction < BatchRows &&
        int(m_rows.size()) == m_inTransaction + 1 && insertInTransaction(m_rows.back()))
        ++m_inTransaction;
}

// Does not count the row; the callers set m_inTransaction. When store() gets false the row just
// stays queued: with 2 rows in the transaction and 3 queued, the next one makes 4, not 2 + 1, so
// it waits too and cannot overtake.
bool HeldRowQueue::insertInTransaction(const Row& row) {
    QSqlQuery& insert = statement(row.sql);
    for (int v = 0; v < row.values.size(); ++v)
        insert.bindValue(v, row.values.at(v));
    const bool ok = insert.exec();
    const QSqlError error = insert.lastError();
    insert.finish();
    if (!ok && !busy(error)) reportFailure(describe(error, m_path));
    return ok;
}

void HeldRowQueue::schedule(int ms) {
    if (!m_timer.isActive()) m_timer.start(ms);
}

QSqlQuery& HeldRowQueue::statement(const QString& sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) return found->second;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(sql);
    return m_statements.emplace(sql, std::move(query)).first->second;
}

void HeldRowQueue::rollback() {
    QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("ROLLBACK"));
    // m_rows is left alone, so the next beginBatch() inserts the same rows again.
    m_inTransaction = 0;
}

void HeldRowQueue::reportFailure(const QString& text) {
    // Without this a lasting failure would be told at every retry. attempt() clears m_failure
    // after a commit, so the same failure is told again if it comes back later.
    if (text == m_failure) return;
    m_failure = text;
    Q_EMIT notice(QStringLiteral("Las filas que esperan no se pueden grabar todavía: %1; se "
                                 "intenta de nuevo")
                      .arg(text));
}

// Opens the transaction of the next rows. False when it cannot (retried).
bool HeldRowQueue::beginBatch() {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery begin(db);
    // IMMEDIATE takes SQLite's write lock now, so another writer is met here, before any row is
    // inserted.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (!busy(begin.lastError())) reportFailure(describe(begin.lastError(), m_path));
        return false;
    }
    // 4500 waiting rows go in as 2000, 2000 and 500 if none comes meanwhile.
    const int batch = std::min<int>(int(m_rows.size()), BatchRows);
    for (int i = 0; i < batch; ++i) {
        if (!insertInTransaction(m_rows[std::size_t(i)])) {
            // The half-filled transaction has to be closed, or the BEGIN of the next try would
            // fail inside it.
            rollback();
            return false;
        }
    }
    m_inTransaction = batch;
    return true;
}

void HeldRowQueue::attempt() {
    if (m_rows.empty()) return;
    if (m_inTransaction == 0 && !beginBatch()) {
        schedule(RetryMs);
        return;
    }
    QSqlQuery commit(QSqlDatabase::database(m_connection, false));
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        // Busy: the transaction stays open with its pending lock, and the
        // commit goes in once the readers of the moment let go.
        if (!busy(commit.lastError())) {
            reportFailure(describe(commit.lastError(), m_path));
            rollback();
        }
        schedule(RetryMs);
        return;
    }
    // Relies on the transaction holding exactly the front rows in queue order, and needs the count
    // before it is zeroed below.
    m_rows.erase(m_rows.begin(), m_rows.begin() + m_inTransaction);
    m_writtenAfterWait += m_inTransaction;
    m_inTransaction = 0;
    m_failure.clear();
    if (!m_rows.empty()) {
        schedule(0);
        return;
    }
    const double waited = double(m_since.msecsTo(QDateTime::currentDateTime())) / 1000.0;
    Q_EMIT notice(QStringLiteral("Base de datos %1: %2 filas que esperaban se grabaron en orden "
                                 "(la primera esperó %3 s)")
                      .arg(m_path)
                      .arg(m_heldInWait)
                      .arg(waited, 0, 'f', 1));
    m_since = {};
    m_heldInWait = 0;
}

// Blocks the calling thread, so the timer cannot fire and the loop makes the tries itself. There
// is at least one try even with waitMs 0; with 25 and instant tries they fall at about 0, 10, 20
// and 30 ms.
bool HeldRowQueue::flush(int waitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!m_rows.empty()) {
        m_timer.stop();
        attempt();
        if (m_rows.empty() || clock.elapsed() >= waitMs) break;
        QThread::msleep(RetryMs);
    }
    return m_rows.empty();
}

void HeldRowQueue::detach() {
    m_timer.stop();
    if (m_inTransaction > 0) rollback();
    // Qt wants a connection's queries gone before the connection is removed.
    m_statements.clear();
    if (!m_rows.empty())
        Q_EMIT notice(QStringLiteral("Base de datos %1: %2 filas que esperaban a un lector no "
                                     "se pudieron grabar al cerrarla")
                          .arg(m_path)
                          .arg(m_rows.size()));
    m_rows.clear();
}
