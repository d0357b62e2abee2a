#include "storage/server_row_writer.h"

#include "storage/driver_notice_filter.h"
#include "storage/postgres_dialect.h"

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <map>
#include <optional>
#include <set>

Q_LOGGING_CATEGORY(lcServerWriter, "movira.database.server", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;

// Time between two probes of a server that is away.
constexpr auto ProbeInterval = std::chrono::seconds(2);
// Spooled rows sent in one server transaction.
constexpr int ReplayChunk = 2000;

QString newName(const char* prefix) {
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++counter);
}

void configure(QSqlDatabase& db, const DatabaseTarget& t) {
    db.setHostName(t.host);
    db.setPort(t.port);
    db.setDatabaseName(t.dbname);
    db.setUserName(t.user);
    db.setConnectOptions(PostgresDialect::connectOptions());
}

QByteArray packValues(const QVariantList& values) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << values;
    return bytes;
}

QVariantList unpackValues(const QByteArray& bytes) {
    QVariantList values;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in >> values;
    return values;
}

QString insertSql(const QString& table, const QStringList& columns) {
    QStringList names;
    for (const QString& c : columns)
        names << PostgresDialect::quoteIdentifier(c);
    const QString id = PostgresDialect::quoteIdentifier(PostgresDialect::rowIdentityColumn());
    names << id;
    QStringList marks;
    marks.fill(QStringLiteral("?"), names.size());
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO NOTHING")
        .arg(PostgresDialect::quoteIdentifier(table), names.join(QLatin1Char(',')),
             marks.join(QLatin1Char(',')), id);
}

// What became of rows sent to the server.
enum class Outcome { Stored, TableFault, ServerFault };

struct Attempt {
    Outcome outcome = Outcome::Stored;
    QString table; // the table that refused a row (TableFault)
    QSqlError error;
};

// A failure of the line or of the server as a whole, as against one that
// only this table gives (missing, not writable). An error without a code of
// the server is taken as the line's: only the server names a table's fault.
bool isServerFailure(const QSqlError& error) {
    return error.nativeErrorCode().isEmpty() ||
           PostgresDialect::isConnectionFailure(error.nativeErrorCode(), error.text());
}

// The server's own words, on one line (its message may go on with the statement).
QString firstLine(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return text.section(QLatin1Char('\n'), 0, 0).simplified();
}

} // namespace

// What lives on the writer thread: the server connection, its prepared
// INSERTs and the spool connection.
struct ServerRowWriter::Worker {
    ServerRowWriter& owner;
    QString serverName = newName("movira-server-writer");
    QString spoolName = newName("movira-spool");
    bool online = false;
    bool spoolOpen = false;
    qint64 inSpool = 0;
    qint64 spooledSinceOnline = 0;
    Clock::time_point nextProbe{};
    // The spool holds rows of a previous run or of an outage: the next
    // replay ends with a line that counts them.
    bool replayAfterOutage = false;
    // Rows of each table waiting in the spool.
    std::map<QString, qint64> spooledByTable;
    // Tables the server refuses while it answers, with when to try each again.
    std::map<QString, Clock::time_point> blocked;
    std::map<QString, QSqlQuery> inserts;
    std::optional<QSqlQuery> spoolInsert;

    explicit Worker(ServerRowWriter& o) : owner(o) {}
    ~Worker() {
        inserts.clear();
        spoolInsert.reset();
        for (const QString& name : {serverName, spoolName}) {
            if (!QSqlDatabase::contains(name)) continue;
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        logNotices();
    }

    QSqlDatabase server() const { return QSqlDatabase::database(serverName, false); }
    QSqlDatabase spool() const { return QSqlDatabase::database(spoolName, false); }

    void setSpoolProblem(const QString& why) {
        std::lock_guard lock(owner.m_mutex);
        if (owner.m_spoolProblem != why && !why.isEmpty())
            qCCritical(lcServerWriter).noquote()
                << "archivo de reserva" << owner.m_spoolFile << why;
        owner.m_spoolProblem = why;
    }

    bool openSpool() {
        if (spoolOpen) return true;
        QDir().mkpath(QFileInfo(owner.m_spoolFile).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), spoolName);
        db.setDatabaseName(owner.m_spoolFile);
        if (!db.open()) {
            setSpoolProblem(db.lastError().text());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(spoolName);
            return false;
        }
        QSqlQuery q(db);
        // A spooled row must survive a crash and a power cut: every commit synced.
        for (const char* sql :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
              "CREATE TABLE IF NOT EXISTS spool (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT "
              "NOT NULL, tbl TEXT NOT NULL, cols TEXT NOT NULL, vals BLOB NOT NULL)"}) {
            if (!q.exec(QLatin1String(sql))) {
                setSpoolProblem(q.lastError().text());
                return false;
            }
        }
        inSpool = 0;
        spooledByTable.clear();
        if (q.exec(QStringLiteral("SELECT tbl, count(*) FROM spool GROUP BY tbl"))) {
            while (q.next()) {
                spooledByTable[q.value(0).toString()] = q.value(1).toLongLong();
                inSpool += q.value(1).toLongLong();
            }
        }
        q.finish();
        if (inSpool > 0) replayAfterOutage = true;
        spoolInsert.emplace(db);
        if (!spoolInsert->prepare(
                QStringLiteral("INSERT INTO spool (id, tbl, cols, vals) VALUES (?, ?, ?, ?)"))) {
            setSpoolProblem(spoolInsert->lastError().text());
            spoolInsert.reset();
            return false;
        }
        spoolOpen = true;
        setSpoolProblem({});
        if (inSpool > 0)
            qCWarning(lcServerWriter).noquote()
                << inSpool << "filas de una ejecución anterior esperan en" << owner.m_spoolFile;
        publish();
        return true;
    }

    void publish() {
        std::lock_guard lock(owner.m_mutex);
        publishLocked();
    }

    // owner.m_mutex held.
    void publishLocked() {
        Counters& c = owner.m_counters;
        c.online = online;
        c.inSpool = inSpool;
        c.blockedTables = int(blocked.size());
        c.heldRows = 0;
        c.blockedTableNames.clear();
        for (const auto& [table, when] : blocked) {
            c.heldRows += spooledIn(table);
            c.blockedTableNames << table;
        }
    }

    qint64 spooledIn(const QString& table) const {
        const auto found = spooledByTable.find(table);
        return found == spooledByTable.end() ? 0 : found->second;
    }

    // The blocked tables not yet due to be tried again.
    QStringList waitingTables(Clock::time_point now) const {
        QStringList tables;
        for (const auto& [table, when] : blocked)
            if (when > now) tables << table;
        return tables;
    }

    // Rows of the spool that a replay would send now.
    qint64 replayable() const {
        qint64 rows = inSpool;
        for (const QString& table : waitingTables(Clock::now()))
            rows -= spooledIn(table);
        return std::max<qint64>(0, rows);
    }

    // A row of this table may go straight to the server: it takes rows and
    // none of its earlier rows waits in the spool.
    bool goesStraight(const QString& table) const {
        return !blocked.contains(table) && spooledIn(table) == 0;
    }

    // The server refused a row of table: its rows wait from now on. The first
    // refusal is logged; the retries that fail again are not.
    void block(const QString& table, const QSqlError& error) {
        const bool known = blocked.contains(table);
        blocked[table] = Clock::now() + ProbeInterval;
        if (!known)
            qCWarning(lcServerWriter).noquote()
                << QStringLiteral("%1: las filas de la tabla %2 esperan en %3; las demás tablas "
                                  "se siguen grabando")
                       .arg(PostgresDialect::describeError(error.nativeErrorCode(),
                                                          firstLine(error), owner.m_targetText),
                            table, owner.m_spoolFile);
        publish();
    }

    // Rows of these blocked tables were stored again.
    void unblock(const std::set<QString>& tables, const std::map<QString, qint64>& held) {
        for (const QString& table : tables) {
            if (blocked.erase(table) == 0) continue;
            const auto found = held.find(table);
            qCWarning(lcServerWriter).noquote()
                << QStringLiteral("La tabla %1 de %2 se graba de nuevo: %3 filas que esperaban se "
                                  "envían en orden")
                       .arg(table, owner.m_targetText)
                       .arg(found == held.end() ? 0 : found->second);
            if (blocked.empty()) logNotices();
        }
    }

    // The driver's warnings counted since the last line, if any.
    static void logNotices() {
        const DriverNoticeFilter::Notices notices = DriverNoticeFilter::take();
        if (notices.count > 0)
            qCWarning(lcServerWriter).noquote() << DriverNoticeFilter::summaryLine(notices);
    }

    bool connect() {
        inserts.clear();
        if (QSqlDatabase::contains(serverName)) {
            QSqlDatabase::database(serverName, false).close();
            QSqlDatabase::removeDatabase(serverName);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(PostgresDialect::driverName(), serverName);
        configure(db, owner.m_target);
        if (!db.open()) return false;
        QSqlQuery q(db);
        for (const QString& sql : PostgresDialect::sessionSetup(owner.m_target.station)) {
            if (!q.exec(sql)) return false;
        }
        return true;
    }

    void goOffline(const QSqlError& error) {
        if (online)
            qCWarning(lcServerWriter).noquote()
                << PostgresDialect::describeError(error.nativeErrorCode(), error.text().trimmed(),
                                                  owner.m_targetText)
                << "- las filas se guardan en" << owner.m_spoolFile;
        online = false;
        replayAfterOutage = true;
        // Closed first, so the prepared statements are not freed on a dead line.
        if (QSqlDatabase::contains(serverName)) QSqlDatabase::database(serverName, false).close();
        inserts.clear();
        nextProbe = Clock::now() + ProbeInterval;
        publish();
    }

    // A failed statement: the line's failure takes the writer offline.
    Attempt failed(const QString& table, const QSqlError& error) {
        if (isServerFailure(error)) {
            goOffline(error);
            return {Outcome::ServerFault, table, error};
        }
        return {Outcome::TableFault, table, error};
    }

    // The prepared INSERT for these columns of table, or the failure.
    QSqlQuery* insertFor(const QString& table, const QStringList& columns, Attempt& failure) {
        const QString key = table + QLatin1Char('\x1f') + columns.join(QLatin1Char('\x1f'));
        auto found = inserts.find(key);
        if (found != inserts.end()) return &found->second;
        QSqlQuery q(server());
        if (!q.prepare(insertSql(table, columns))) {
            failure = failed(table, q.lastError());
            return nullptr;
        }
        return &inserts.emplace(key, std::move(q)).first->second;
    }

    // One row on the server.
    Attempt insert(const ServerRow& row) {
        Attempt failure;
        QSqlQuery* q = insertFor(row.table, row.columns, failure);
        if (!q) return failure;
        int i = 0;
        for (const QVariant& v : row.values)
            q->bindValue(i++, v);
        q->bindValue(i, row.id.toString(QUuid::WithoutBraces));
        if (!q->exec()) {
            const QSqlError error = q->lastError();
            q->finish();
            return failed(row.table, error);
        }
        q->finish();
        return {};
    }

    // Rows in one transaction (a single row in none): all stored or none.
    template <typename Rows>
    Attempt storeAll(const Rows& rows) {
        QSqlDatabase db = server();
        const bool together = rows.size() > 1;
        if (together && !db.transaction()) {
            const QSqlError error = db.lastError();
            goOffline(error);
            return {Outcome::ServerFault, QString(), error};
        }
        for (const auto& row : rows) {
            Attempt a = insert(row);
            if (a.outcome == Outcome::Stored) continue;
            // Offline the connection is closed, and nothing is left to undo.
            if (together && a.outcome == Outcome::TableFault) db.rollback();
            return a;
        }
        if (together && !db.commit()) {
            const QSqlError error = db.lastError();
            db.rollback();
            goOffline(error);
            return {Outcome::ServerFault, QString(), error};
        }
        return {};
    }

    // Rows into the spool, in order, one synced transaction. False when the
    // spool cannot take them (they stay with the caller).
    bool spoolRows(std::deque<ServerRow>& rows) {
        if (rows.empty()) return true;
        if (!openSpool()) return false;
        QSqlDatabase db = spool();
        if (!db.transaction()) {
            setSpoolProblem(db.lastError().text());
            return false;
        }
        for (const ServerRow& row : rows) {
            spoolInsert->bindValue(0, row.id.toString(QUuid::WithoutBraces));
            spoolInsert->bindValue(1, row.table);
            spoolInsert->bindValue(2, row.columns.join(QLatin1Char('\x1f')));
            spoolInsert->bindValue(3, packValues(row.values));
            if (!spoolInsert->exec()) {
                setSpoolProblem(spoolInsert->lastError().text());
                db.rollback();
                return false;
            }
        }
        if (!db.commit()) {
            setSpoolProblem(db.lastError().text());
            db.rollback();
            return false;
        }
        inSpool += qint64(rows.size());
        spooledSinceOnline += qint64(rows.size());
        for (const ServerRow& row : rows)
            ++spooledByTable[row.table];
        {
            std::lock_guard lock(owner.m_mutex);
            owner.m_counters.spooled += qint64(rows.size());
            owner.m_counters.queued -= qint64(rows.size());
            publishLocked();
        }
        rows.clear();
        return true;
    }

    enum class Replay { Sent, TableRefused, Stop };

    // Sends one chunk of the spool (rows of tables that wait for their next
    // try left out). TableRefused: a table refused its rows and is blocked
    // now, so the chunk may be tried again without them; Stop: the server
    // failed, or nothing is left to send.
    Replay replayChunk() {
        if (!openSpool() || inSpool == 0) return Replay::Stop;
        // The same tables are left out of the read and of the delete.
        const QStringList skipped = waitingTables(Clock::now());
        QStringList marks;
        marks.fill(QStringLiteral("?"), skipped.size());
        const QString skip = skipped.isEmpty() ? QString()
                                               : QStringLiteral(" AND tbl NOT IN (%1)")
                                                     .arg(marks.join(QLatin1Char(',')));
        QSqlQuery read(spool());
        read.setForwardOnly(true);
        read.prepare(QStringLiteral("SELECT seq, id, tbl, cols, vals FROM spool WHERE 1 = 1%1 "
                                    "ORDER BY seq LIMIT %2")
                         .arg(skip)
                         .arg(ReplayChunk));
        for (int i = 0; i < skipped.size(); ++i)
            read.bindValue(i, skipped[i]);
        if (!read.exec()) {
            setSpoolProblem(read.lastError().text());
            return Replay::Stop;
        }
        std::vector<ServerRow> rows;
        std::map<QString, qint64> sentByTable;
        qint64 lastSeq = -1;
        while (read.next()) {
            lastSeq = read.value(0).toLongLong();
            ServerRow row;
            row.id = QUuid::fromString(read.value(1).toString());
            row.table = read.value(2).toString();
            row.columns = read.value(3).toString().split(QLatin1Char('\x1f'));
            row.values = unpackValues(read.value(4).toByteArray());
            ++sentByTable[row.table];
            rows.push_back(std::move(row));
        }
        read.finish();
        if (rows.empty()) {
            if (skipped.isEmpty()) {
                inSpool = 0;
                spooledByTable.clear();
                publish();
            }
            return Replay::Stop;
        }
        const Attempt attempt = storeAll(rows);
        if (attempt.outcome == Outcome::TableFault) {
            block(attempt.table, attempt.error);
            return Replay::TableRefused;
        }
        if (attempt.outcome == Outcome::ServerFault) return Replay::Stop;
        // Stored on the server: a crash before this delete sends the chunk
        // again, and the identities keep the second copy out.
        QSqlQuery drop(spool());
        drop.prepare(QStringLiteral("DELETE FROM spool WHERE seq <= %1%2").arg(lastSeq).arg(skip));
        for (int i = 0; i < skipped.size(); ++i)
            drop.bindValue(i, skipped[i]);
        if (!drop.exec()) setSpoolProblem(drop.lastError().text());
        std::map<QString, qint64> held;
        std::set<QString> tables;
        for (const auto& [table, sent] : sentByTable) {
            held[table] = spooledIn(table);
            tables.insert(table);
            qint64& left = spooledByTable[table];
            left = std::max<qint64>(0, left - sent);
            if (left == 0) spooledByTable.erase(table);
        }
        inSpool = std::max<qint64>(0, inSpool - qint64(rows.size()));
        unblock(tables, held);
        {
            std::lock_guard lock(owner.m_mutex);
            owner.m_counters.replayed += qint64(rows.size());
            publishLocked();
        }
        return Replay::Sent;
    }

    void replay() {
        qint64 sent = 0;
        const qint64 waiting = replayable();
        while (online && replayable() > 0) {
            const qint64 before = inSpool;
            const Replay result = replayChunk();
            if (result == Replay::Stop) break;
            sent += before - inSpool;
            // Rows that came meanwhile: straight on for the tables with
            // nothing left in the spool, behind the spooled ones for the rest.
            std::deque<ServerRow> fresh;
            {
                std::lock_guard lock(owner.m_mutex);
                fresh.swap(owner.m_queue);
            }
            handle(fresh);
            if (!fresh.empty()) {
                std::lock_guard lock(owner.m_mutex);
                for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
                    owner.m_queue.push_front(std::move(*it));
                break;
            }
        }
        // After an outage (or rows of a previous run) one line tells the
        // spool's story; a table's fault has lines of its own.
        if (replayAfterOutage && (sent > 0 || waiting > 0))
            qCWarning(lcServerWriter).noquote()
                << QStringLiteral("Servidor de %1: %2 filas guardadas en reserva, %3 reenviadas, "
                                  "%4 pendientes")
                       .arg(owner.m_targetText)
                       .arg(spooledSinceOnline)
                       .arg(sent)
                       .arg(inSpool);
    }

    // The end of a turn: once the server answers and the spool holds no row
    // it could take, the outage is over; the driver's warnings since then
    // are told in one line, unless a table's fault is still on.
    void settle() {
        if (!online || replayable() > 0) return;
        replayAfterOutage = false;
        spooledSinceOnline = 0;
        if (blocked.empty()) logNotices();
    }

    // Rows handed over: straight to the server while it answers, for the
    // tables it takes rows for and with nothing of theirs in the spool; the
    // rest into the spool.
    //
    // Rows that came together (the instruments of one scan) share one
    // transaction: one sync on the server for all of them. When a table
    // refuses its row, it is blocked and the others are sent again without
    // it; when the server fails, none is stored and all go to the spool.
    void handle(std::deque<ServerRow>& rows) {
        while (online && !rows.empty()) {
            std::vector<std::size_t> straight;
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (goesStraight(rows[i].table)) straight.push_back(i);
            if (straight.empty()) break;
            std::vector<std::reference_wrapper<const ServerRow>> batch;
            for (const std::size_t i : straight)
                batch.emplace_back(rows[i]);
            const Attempt attempt = storeAll(batch);
            if (attempt.outcome == Outcome::TableFault) {
                block(attempt.table, attempt.error);
                continue;
            }
            if (attempt.outcome == Outcome::ServerFault) break;
            const auto now = Clock::now();
            std::deque<ServerRow> rest;
            std::size_t next = 0;
            {
                std::lock_guard lock(owner.m_mutex);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (next < straight.size() && straight[next] == i) {
                        ++next;
                        if (owner.m_commitTimes.size() < 1000000)
                            owner.m_commitTimes.push_back(
                                std::chrono::duration<double, std::milli>(now - rows[i].submitted)
                                    .count());
                    } else {
                        rest.push_back(std::move(rows[i]));
                    }
                }
                owner.m_counters.stored += qint64(straight.size());
                owner.m_counters.queued -= qint64(straight.size());
            }
            rows.swap(rest);
            break;
        }
        spoolRows(rows);
    }
};

ServerRowWriter::ServerRowWriter(const DatabaseTarget& target, const QString& spoolFile)
    : m_target(target), m_spoolFile(spoolFile), m_targetText(target.text()) {
    // Busy until the first turn has read the spool: waitIdle() must not see
    // an idle writer before rows a previous run left are counted.
    m_busy = true;
    m_thread = std::thread([this] { run(); });
}

ServerRowWriter::~ServerRowWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    if (m_probeThread.joinable()) m_probeThread.join();
}

void ServerRowWriter::submit(ServerRow row) {
    if (row.id.isNull()) row.id = QUuid::createUuid();
    row.submitted = Clock::now();
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(row));
        ++m_counters.queued;
    }
    m_wake.notify_one();
}

bool ServerRowWriter::idleLocked() const {
    return m_queue.empty() && !m_busy && m_counters.inSpool == 0 && m_counters.queued == 0;
}

bool ServerRowWriter::waitIdle(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return idleLocked(); });
}

bool ServerRowWriter::isIdle() const {
    std::lock_guard lock(m_mutex);
    return idleLocked();
}

ServerRowWriter::Counters ServerRowWriter::counters() const {
    std::lock_guard lock(m_mutex);
    return m_counters;
}

std::vector<double> ServerRowWriter::takeCommitTimes() {
    std::lock_guard lock(m_mutex);
    std::vector<double> times;
    times.swap(m_commitTimes);
    return times;
}

QString ServerRowWriter::spoolProblem() const {
    std::lock_guard lock(m_mutex);
    return m_spoolProblem;
}

void ServerRowWriter::startProbe() {
    if (m_probeThread.joinable()) m_probeThread.join();
    m_probe = 1;
    m_probeThread = std::thread([this] {
        const QString name = newName("movira-server-probe");
        bool answered = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(PostgresDialect::driverName(), name);
            configure(db, m_target);
            if (db.open()) {
                QSqlQuery q(db);
                answered = q.exec(QStringLiteral("SELECT 1")) && q.next();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        m_probe = answered ? 2 : 3;
        m_wake.notify_all();
    });
}

void ServerRowWriter::run() {
    Worker w(*this);
    w.openSpool();
    // The first connect runs here: TDatabase has just reached the server.
    w.online = w.connect();
    if (!w.online) w.nextProbe = Clock::now() + ProbeInterval;
    w.publish();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(250),
                        [this] { return m_stop || !m_queue.empty() || m_probe >= 2; });
        std::deque<ServerRow> rows;
        rows.swap(m_queue);
        const bool stopping = m_stop;
        m_busy = true;
        lock.unlock();

        if (!w.online && m_probe == 2) {
            // The probe got an answer, so this connect does not hang.
            w.online = w.connect();
            if (w.online) {
                qCWarning(lcServerWriter).noquote()
                    << "El servidor de" << m_targetText << "responde de nuevo";
                Worker::logNotices();
            } else
                w.nextProbe = Clock::now() + ProbeInterval;
            w.publish();
        }
        if (m_probe >= 2) {
            if (m_probe == 3) w.nextProbe = Clock::now() + ProbeInterval;
            if (m_probeThread.joinable()) m_probeThread.join();
            m_probe = 0;
        }
        w.handle(rows);
        if (w.online && w.replayable() > 0) w.replay();
        w.settle();
        if (!w.online && !stopping && m_probe == 0 && Clock::now() >= w.nextProbe) startProbe();

        lock.lock();
        // Rows the spool refused stay first in the queue for the next turn.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            m_queue.push_front(std::move(*it));
        m_busy = false;
        m_idle.notify_all();
        if (stopping && !rows.empty())
            qCCritical(lcServerWriter).noquote()
                << rows.size() << "filas no se pudieron guardar ni en el servidor" << m_targetText
                << "ni en el archivo de reserva" << m_spoolFile;
        if (stopping && (m_queue.empty() || !rows.empty())) break;
    }
}
