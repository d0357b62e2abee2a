#include "storage/server_row_writer.h"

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

#include <map>
#include <optional>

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
        if (q.exec(QStringLiteral("SELECT count(*) FROM spool")) && q.next())
            inSpool = q.value(0).toLongLong();
        q.finish();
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
        owner.m_counters.online = online;
        owner.m_counters.inSpool = inSpool;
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
        // Closed first, so the prepared statements are not freed on a dead line.
        if (QSqlDatabase::contains(serverName)) QSqlDatabase::database(serverName, false).close();
        inserts.clear();
        nextProbe = Clock::now() + ProbeInterval;
        publish();
    }

    QSqlQuery* insertFor(const QString& table, const QStringList& columns) {
        const QString key = table + QLatin1Char('\x1f') + columns.join(QLatin1Char('\x1f'));
        auto found = inserts.find(key);
        if (found != inserts.end()) return &found->second;
        QSqlQuery q(server());
        if (!q.prepare(insertSql(table, columns))) {
            goOffline(q.lastError());
            return nullptr;
        }
        return &inserts.emplace(key, std::move(q)).first->second;
    }

    // One row on the server; false (and offline) when it could not be stored.
    bool insert(const ServerRow& row) {
        QSqlQuery* q = insertFor(row.table, row.columns);
        if (!q) return false;
        int i = 0;
        for (const QVariant& v : row.values)
            q->bindValue(i++, v);
        q->bindValue(i, row.id.toString(QUuid::WithoutBraces));
        if (!q->exec()) {
            const QSqlError error = q->lastError();
            q->finish();
            goOffline(error);
            return false;
        }
        q->finish();
        return true;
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
        {
            std::lock_guard lock(owner.m_mutex);
            owner.m_counters.spooled += qint64(rows.size());
            owner.m_counters.queued -= qint64(rows.size());
            owner.m_counters.inSpool = inSpool;
        }
        rows.clear();
        return true;
    }

    // Sends one chunk of the spool; false when the server failed or the
    // spool is empty.
    bool replayChunk() {
        if (!openSpool() || inSpool == 0) return false;
        QSqlQuery read(spool());
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT seq, id, tbl, cols, vals FROM spool ORDER BY seq "
                                      "LIMIT %1")
                           .arg(ReplayChunk))) {
            setSpoolProblem(read.lastError().text());
            return false;
        }
        std::vector<ServerRow> rows;
        qint64 lastSeq = -1;
        while (read.next()) {
            lastSeq = read.value(0).toLongLong();
            ServerRow row;
            row.id = QUuid::fromString(read.value(1).toString());
            row.table = read.value(2).toString();
            row.columns = read.value(3).toString().split(QLatin1Char('\x1f'));
            row.values = unpackValues(read.value(4).toByteArray());
            rows.push_back(std::move(row));
        }
        read.finish();
        if (rows.empty()) {
            inSpool = 0;
            publish();
            return false;
        }
        QSqlDatabase db = server();
        if (!db.transaction()) {
            goOffline(db.lastError());
            return false;
        }
        for (const ServerRow& row : rows) {
            if (!insert(row)) {
                QSqlDatabase::database(serverName, false).rollback();
                return false;
            }
        }
        if (!db.commit()) {
            const QSqlError error = db.lastError();
            db.rollback();
            goOffline(error);
            return false;
        }
        // Stored on the server: a crash before this delete sends the chunk
        // again, and the identities keep the second copy out.
        QSqlQuery drop(spool());
        if (!drop.exec(QStringLiteral("DELETE FROM spool WHERE seq <= %1").arg(lastSeq)))
            setSpoolProblem(drop.lastError().text());
        inSpool = std::max<qint64>(0, inSpool - qint64(rows.size()));
        {
            std::lock_guard lock(owner.m_mutex);
            owner.m_counters.replayed += qint64(rows.size());
            owner.m_counters.inSpool = inSpool;
        }
        return true;
    }

    void replay() {
        qint64 sent = 0;
        const qint64 waiting = inSpool;
        while (online && inSpool > 0) {
            const qint64 before = inSpool;
            if (!replayChunk()) break;
            sent += before - inSpool;
            // Rows that came meanwhile go behind the spooled ones.
            std::deque<ServerRow> fresh;
            {
                std::lock_guard lock(owner.m_mutex);
                fresh.swap(owner.m_queue);
            }
            if (!spoolRows(fresh)) {
                std::lock_guard lock(owner.m_mutex);
                for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
                    owner.m_queue.push_front(std::move(*it));
                break;
            }
        }
        if (sent > 0 || waiting > 0)
            qCWarning(lcServerWriter).noquote()
                << QStringLiteral("Servidor de %1: %2 filas guardadas en reserva, %3 reenviadas, "
                                  "%4 pendientes")
                       .arg(owner.m_targetText)
                       .arg(spooledSinceOnline)
                       .arg(sent)
                       .arg(inSpool);
        if (inSpool == 0) spooledSinceOnline = 0;
    }

    // Rows handed over: straight to the server while it answers and nothing
    // waits in the spool, else into the spool.
    //
    // Rows that came together (the instruments of one scan) share one
    // transaction: one sync on the server for all of them. When it fails
    // none is stored and all go to the spool.
    void handle(std::deque<ServerRow>& rows) {
        if (online && inSpool == 0 && !rows.empty()) {
            QSqlDatabase db = server();
            const bool together = rows.size() > 1;
            bool stored = !together || db.transaction();
            if (!stored) goOffline(db.lastError());
            for (std::size_t i = 0; stored && i < rows.size(); ++i)
                stored = insert(rows[i]);
            if (stored && together && !db.commit()) {
                const QSqlError error = db.lastError();
                db.rollback();
                goOffline(error);
                stored = false;
            }
            if (!stored && together && db.isOpen()) db.rollback();
            if (stored) {
                const auto now = Clock::now();
                std::lock_guard lock(owner.m_mutex);
                for (const ServerRow& row : rows) {
                    if (owner.m_commitTimes.size() < 1000000)
                        owner.m_commitTimes.push_back(
                            std::chrono::duration<double, std::milli>(now - row.submitted).count());
                }
                owner.m_counters.stored += qint64(rows.size());
                owner.m_counters.queued -= qint64(rows.size());
                rows.clear();
            }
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
            if (w.online)
                qCWarning(lcServerWriter).noquote()
                    << "El servidor de" << m_targetText << "responde de nuevo";
            else
                w.nextProbe = Clock::now() + ProbeInterval;
            w.publish();
        }
        if (m_probe >= 2) {
            if (m_probe == 3) w.nextProbe = Clock::now() + ProbeInterval;
            if (m_probeThread.joinable()) m_probeThread.join();
            m_probe = 0;
        }
        w.handle(rows);
        if (w.online && w.inSpool > 0) w.replay();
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
