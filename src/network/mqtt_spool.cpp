/*
 * Keeps messages in one SQLite table, ordered by an ascending seq, until they are removed one by
 * one. open() has to run first, because append(), after() and remove() look up by name the
 * connection that openAt() registers. Reading with after() leaves rows in place; remove() deletes
 * one by its seq. m_count follows the number of rows, so the capacity check in append() needs no
 * query.
 */
#include "network/mqtt_spool.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// Qt keeps connections in a process-wide table by name; the counter gives each spool its own, so
// two spools cannot replace each other's connection.
QString connectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("movira-mqtt-spool-%1").arg(++counter);
}

} // namespace

// A capacity below 1 becomes 1; with 0, append() would trim every message it had just added.
MqttSpool::MqttSpool(QString file, qint64 capacity)
    : m_file(std::move(file)), m_capacity(std::max<qint64>(1, capacity)),
      m_connection(connectionName()) {}

// A spool that was never opened has no connection to close. The handle is a temporary that is gone
// before removeDatabase(), which must not run while a handle to the connection still exists.
MqttSpool::~MqttSpool() {
    if (!QSqlDatabase::contains(m_connection)) return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool MqttSpool::exec(QSqlQuery& query, const QString& sql) {
    if (query.exec(sql)) return true;
    m_problem = query.lastError().text();
    return false;
}

// open() may call this twice, first for the file and then for memory, so a connection left under
// the same name is dropped first.
bool MqttSpool::openAt(const QString& path) {
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        m_problem = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // A queued row must outlive a crash or a power cut, as the server spool's.
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
          "CREATE TABLE IF NOT EXISTS cola (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
          "topic TEXT NOT NULL, payload BLOB NOT NULL)"}) {
        if (!exec(q, QLatin1String(sql))) return false;
    }
    // Rows left by an earlier run count towards the capacity from the start.
    if (!exec(q, QStringLiteral("SELECT count(*) FROM cola")) || !q.next()) return false;
    m_count = q.value(0).toLongLong();
    return true;
}

void MqttSpool::open() {
    if (!m_file.isEmpty()) {
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        if (openAt(m_file)) {
            m_problem.clear();
            return;
        }
    } else {
        m_problem = QStringLiteral("sin archivo");
    }
    // openAt() overwrites m_problem if it fails too; the reason to keep is why the file is not in
    // use.
    const QString why = m_problem;
    openAt(QStringLiteral(":memory:"));
    m_problem = why;
}

qint64 MqttSpool::append(const std::vector<Message>& messages) {
    if (messages.empty()) return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO cola (topic, payload) VALUES (?, ?)"));
    for (const Message& m : messages) {
        insert.addBindValue(m.topic);
        insert.addBindValue(m.payload);
        if (insert.exec()) ++m_count;
    }
    qint64 dropped = 0;
    // With capacity 100, 98 rows and 5 added, the count is 103 and the 3 lowest seq go. A batch
    // larger than the capacity loses its own oldest messages as well.
    if (m_count > m_capacity) {
        QSqlQuery trim(db);
        trim.prepare(QStringLiteral(
            "DELETE FROM cola WHERE seq IN (SELECT seq FROM cola ORDER BY seq LIMIT ?)"));
        trim.addBindValue(m_count - m_capacity);
        if (trim.exec()) {
            dropped = trim.numRowsAffected();
            m_count -= dropped;
        }
    }
    db.commit();
    return dropped;
}

// Passing the last seq received continues from there; 0 starts at the oldest row, since SQLite
// numbers these rows from 1.
std::vector<MqttSpool::Message> MqttSpool::after(qint64 seq, int limit) {
    std::vector<Message> out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT seq, topic, payload FROM cola WHERE seq > ? ORDER BY seq "
                             "LIMIT ?"));
    q.addBindValue(seq);
    q.addBindValue(limit);
    if (!q.exec()) return out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toByteArray()});
    return out;
}

void MqttSpool::remove(qint64 seq) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM cola WHERE seq = ?"));
    q.addBindValue(seq);
    // The row may already have been trimmed by append(), which took it off the count then; only a
    // row really deleted here is subtracted.
    if (q.exec() && q.numRowsAffected() > 0) --m_count;
}
