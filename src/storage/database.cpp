/*
 * Opens, sets up, queries and closes one named Qt SQL connection, either to an SQLite file or to a
 * station on a PostgreSQL server. open() closes what was there, takes the server road or the file
 * road, checks the tables a recording needs and sets m_path last, so isOpen() stays false until
 * all of it has succeeded. Statements then go through prepare() and run(), and the helpers that
 * build SQL choose the dialect by m_target. close() undoes it in a fixed order: listeners, waiting
 * rows, the connection, then the writer lock.
 */
#include "storage/database.h"

#include "storage/bases_list.h"
#include "storage/event_journal.h"
#include "storage/held_row_queue.h"
#include "storage/postgres_dialect.h"
#include "storage/server_row_writer.h"
#include "storage/sqlite_dialect.h"
#include "storage/writer_lock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

#include <atomic>

// The threshold is warnings, so the qCDebug lines below print nothing until a logging rule enables
// this category.
Q_LOGGING_CATEGORY(lcDatabase, "movira.database", QtWarningMsg)

namespace {

// The driver's failure in an operator's words, the driver's own text after it.
QString errorText(const QSqlError& error, const QString& path = {}) {
    return SqliteDialect::describeError(error.nativeErrorCode(), error.text().trimmed(), path);
}

// run() is static and has no m_target, so it asks the query's driver instead. A null driver counts
// as not a server.
bool onServer(const QSqlDriver* driver) {
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

QString serverErrorText(const QSqlError& error, const QString& target) {
    return PostgresDialect::describeError(error.nativeErrorCode(), error.text().trimmed(), target);
}

// The same as thrown: the driver's own words kept apart as well.
TDatabaseError sqliteError(const QSqlError& error, const QString& path = {}) {
    return TDatabaseError(errorText(error, path), error.text().trimmed());
}

// The first text is for the operator, the second is the driver's own, trimmed. The target text is
// passed in because m_path is still empty while a connection is being opened.
TDatabaseError serverError(const QSqlError& error, const QString& target) {
    return TDatabaseError(serverErrorText(error, target), error.text().trimmed());
}

// A file the system lets us read but not write opens without a word and
// fails only at its first row; rewriting the header's own user_version finds
// out at once, changing nothing.
bool refusesWrites(QSqlDatabase& db, const QString& path) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw sqliteError(query.lastError(), path);
    // The value is kept so that the write below puts back the same number. finish() ends the read
    // first, so no open statement of this connection stands in the way of the write.
    const int version = query.value(0).toInt();
    query.finish();
    if (query.exec(QStringLiteral("PRAGMA user_version=%1").arg(version))) return false;
    constexpr int SqliteReadOnly = 8; // the primary code, in the low byte of extended ones
    // SQLite's extended codes keep the primary code in the low byte: 1032 & 0xff is 8, so that
    // read-only variant is recognised too. Another failure says nothing about write access and is
    // thrown.
    if ((query.lastError().nativeErrorCode().toInt() & 0xff) == SqliteReadOnly) return true;
    throw sqliteError(query.lastError(), path);
}

// "Instrumento1 a Instrumento20, Combinada": runs of three or more
// consecutive instrument tables are shortened so the message stays readable.
QString listOfTables(const QStringList& tables) {
    // With Instrumento1, Instrumento2, Instrumento3 and Combinada the result is "Instrumento1 a
    // Instrumento3, Combinada". Runs are found among neighbours only, so the input must be in
    // table order, as requiredTables() gives it.
    QStringList parts;
    for (int i = 0; i < tables.size();) {
        int end = i;
        const auto numberOf = [&](int k) {
            const QString prefix = QStringLiteral("Instrumento");
            return tables.at(k).startsWith(prefix) ? tables.at(k).mid(prefix.size()).toInt() : -1;
        };
        // numberOf gives -1 for another table name and 0 when no number follows the prefix; the
        // test for > 0 keeps both from starting a run.
        while (end + 1 < tables.size() && numberOf(end) > 0 &&
               numberOf(end + 1) == numberOf(end) + 1)
            ++end;
        // end - i is 2 for three tables. A pair (end - i is 1) is written out in full, since "a"
        // between two neighbours would save nothing.
        if (end - i >= 2) {
            parts << tables.at(i) + QStringLiteral(" a ") + tables.at(end);
        } else {
            for (int k = i; k <= end; ++k)
                parts << tables.at(k);
        }
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Refuses a database that lacks any table a recording needs, naming them.
void checkTables(const QSqlDatabase& db, const QString& path) {
    // The first read is done explicitly because db.tables() reports no error: a file that is no
    // database would otherwise look like one with every table missing. Names are compared in upper
    // case, so their spelling in the file does not matter.
    QSqlQuery query(db);
    if (!query.exec(SqliteDialect::firstReadSql())) throw sqliteError(query.lastError(), path);
    query.finish();
    QSet<QString> present;
    for (const QString& table : db.tables(QSql::Tables))
        present.insert(table.toUpper());
    QStringList missing;
    for (const QString& table : TDatabase::requiredTables()) {
        if (!present.contains(table.toUpper())) missing << table;
    }
    if (missing.isEmpty()) return;
    throw TDatabaseError(
        QStringLiteral("La base de datos %1 no tiene %2: %3")
            .arg(path,
                 missing.size() == 1 ? QStringLiteral("la tabla") : QStringLiteral("las tablas"),
                 listOfTables(missing)));
}

// Qt keeps connections by name for the whole process, and adding a name twice replaces the first
// connection. The atomic counter keeps names apart between objects, and for checkFile(), which can
// run beside an open database.
QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("movira-db-%1").arg(++counter);
}

// How long a reader waits for a commit in progress: a window watching a
// recording must never hang (its refresh tries again), a command-line reader
// may wait for a slow reader that the recorder's commit waits behind.
constexpr int WatchBusyMs = 250;
constexpr int ReadBusyMs = 5000;
// At close the recorder waits this long for a reader to let its rows in.
constexpr int HeldFlushMs = 10000;

// In Qt's format strings "MM" is the month; "mm" would be minutes.
const QString IsoFormat = QStringLiteral("yyyy-MM-dd");
const QString VisibleFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

// Only a name is reserved here; the connection itself is added by open() and removed by close(),
// and the same name serves each opening of this object.
TDatabase::TDatabase() : m_connectionName(newConnectionName()) {}

// Defined here, where WriterLock, HeldRowQueue and ServerRowWriter are complete types; the header
// only declares them, and unique_ptr needs the full type to delete. The listeners still registered
// are called from here as well.
TDatabase::~TDatabase() {
    close();
}

// m_path is filled only at the end of open(), so this is false throughout the opening. The false
// argument keeps Qt from opening the connection merely because somebody asks about it.
bool TDatabase::isOpen() const {
    return !m_path.isEmpty() && QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TDatabase::database() const {
    return QSqlDatabase::database(m_connectionName, false);
}

// The database open before is closed first, so it is gone even when this call throws, for an empty
// path as well.
void TDatabase::open(const QString& path, Access access) {
    close();
    if (path.isEmpty()) throw TDatabaseError(QStringLiteral("No se indicó ninguna base de datos"));
    if (DatabaseTarget::isServerText(path)) {
        const DatabaseTarget target = DatabaseTarget::parse(path);
        try {
            openServer(target);
        } catch (...) {
            m_writer.reset();
            // The temporary handle dies at the end of this statement and those in openServer()
            // went with the unwinding, so removeDatabase finds no user of the connection. Removing
            // it also makes the next close() return at once.
            QSqlDatabase::database(m_connectionName, false).close();
            QSqlDatabase::removeDatabase(m_connectionName);
            m_target = {};
            throw;
        }
        m_path = target.text();
        qCDebug(lcDatabase) << "opened" << m_path;
        return;
    }
    m_target = DatabaseTarget::parse(path);
    const QFileInfo info(path);
    if (!info.exists()) throw TDatabaseError(QStringLiteral("El archivo no existe: %1").arg(path));
    if (!info.isFile())
        throw TDatabaseError(QStringLiteral("No es un archivo sino una carpeta: %1").arg(path));
    try {
        openFile(info.absoluteFilePath(), access);
    } catch (...) {
        m_held.reset();
        // When the writer lock was refused no connection was added yet; Qt then hands back an
        // invalid object, and closing and removing it do nothing. The lock is let go after the
        // connection, as in close().
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_writerLock.reset();
        m_readOnly = false;
        m_watching = false;
        m_writerHolder.clear();
        throw;
    }
    // m_path keeps the text as the caller gave it, while SQLite was handed the absolute path.
    m_path = path;
    qCDebug(lcDatabase) << "opened" << path;
}

// A writer takes the writer lock first: a second writer is refused there at
// once, before SQLite is asked. The window finding another program's lock
// looks at the file instead, shared and read-only.
void TDatabase::openFile(const QString& path, Access access) {
    // A reader takes no writer lock, so it neither blocks a recorder nor is refused by one.
    if (access == Access::Read) {
        openChecked(path, access, ReadBusyMs);
        return;
    }
    auto lock = std::make_unique<WriterLock>();
    const WriterLock::Result taken = lock->take(path);
    if (taken == WriterLock::Result::HeldByOther) {
        const QString holder = lock->holder().isEmpty()
                                   ? QStringLiteral("otro programa la está grabando")
                                   : QStringLiteral("la graba ") + lock->holder();
        // Only Record fails here: it must write. Own goes on below as a watcher, with
        // m_writerHolder left empty when the holder is not known.
        if (access == Access::Record)
            throw TDatabaseError(
                QStringLiteral("La base de datos %1 está en uso por otro programa (%2)")
                    .arg(path, holder));
        m_writerHolder = lock->holder();
        openChecked(path, Access::Read, WatchBusyMs);
        // Set once the shared opening has succeeded; openChecked() has already set m_readOnly by
        // then, so a watched file reports both.
        m_watching = true;
        qCDebug(lcDatabase) << "watching" << path << holder;
        return;
    }
    // No lock file can be made (a read-only folder): nobody can write there.
    if (taken == WriterLock::Result::Taken) m_writerLock = std::move(lock);
    // Reached with the lock taken or with none to be had. In the second case the requested access
    // is still tried, and refusesWrites() decides whether the file is read-only.
    openChecked(path, access);
}

// readerBusyMs counts for Access::Read alone; the other two take their waiting time from their own
// connect options. Errors are thrown with the connection still added, and open() removes it.
void TDatabase::openChecked(const QString& path, Access access, int readerBusyMs) {
    QSqlDatabase db = QSqlDatabase::addDatabase(SqliteDialect::driverName(), m_connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(access == Access::Own      ? SqliteDialect::connectOptions()
                         : access == Access::Record ? SqliteDialect::recordingConnectOptions()
                                                    : SqliteDialect::readerConnectOptions(
                                                          readerBusyMs));
    if (!db.open()) throw sqliteError(db.lastError(), path);
    // Checked before the setup, which writes a header into an empty file:
    // a refused file is left exactly as it was. Without its tables every row
    // would fail later, one by one.
    checkTables(db, path);
    // Readers stop before the setup steps and the journal table, both of which may write to the
    // file.
    if (access == Access::Read) {
        m_readOnly = true;
        return;
    }
    const QList<SqliteDialect::SetupStep> steps = access == Access::Own
                                                      ? SqliteDialect::setupSteps()
                                                      : SqliteDialect::recordingSetupSteps();
    for (const SqliteDialect::SetupStep& step : steps) {
        QSqlQuery query(db);
        if (!query.exec(step.sql)) throw sqliteError(query.lastError(), path);
        if (step.answer.isEmpty()) continue;
        const QString answer = query.next() ? query.value(0).toString() : QString();
        if (answer.compare(step.answer, Qt::CaseInsensitive) != 0)
            throw TDatabaseError(
                QStringLiteral("La base de datos %1 no admite \"%2\" (responde \"%3\")")
                    .arg(path, step.sql, answer));
    }
    m_readOnly = refusesWrites(db, path);
    if (m_readOnly) qCDebug(lcDatabase) << "read-only:" << path;
    // A file made before the journal gets its table; a read-only file is
    // opened as it is, to be looked at.
    if (!m_readOnly) EventJournal::ensureTable(db);
    // Own ends here without a held-row queue, and so does a recorder whose file turned out
    // read-only, so heldRows() can be null after Access::Record too.
    if (access != Access::Record || m_readOnly) return;
    // From now on a commit that meets a reader fails at once and its row is
    // held: the poll never waits for a reader.
    QSqlQuery noWait(db);
    // This comes after the setup and the journal table, so those still ran with the waiting time
    // of the connect options.
    if (!noWait.exec(QStringLiteral("PRAGMA busy_timeout=0")))
        throw sqliteError(noWait.lastError(), path);
    m_held = std::make_unique<HeldRowQueue>(m_connectionName, path);
}

// For program folder /opt/prog and station Horno1 this gives /opt/prog/MVdatos/spool-Horno1.db.
// With no folder set and no application object the path is relative to the working directory.
QString TDatabase::spoolFileFor(const QString& station) const {
    const QString dir = m_programDir.isEmpty() && QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : m_programDir;
    return QDir(dir).filePath(QStringLiteral("MVdatos/spool-%1.db").arg(station));
}

// Errors are built with serverError() and statements run on plain queries, because prepare() would
// refuse them: m_path is not set yet.
void TDatabase::openServer(const DatabaseTarget& target) {
    const QString shown = target.text();
    QSqlDatabase db = QSqlDatabase::addDatabase(PostgresDialect::driverName(), m_connectionName);
    // An invalid connection means Qt has no such driver plugin. It is told apart here because
    // open() would fail with a text that does not name the missing package.
    if (!db.isValid())
        throw TDatabaseError(QStringLiteral("Falta el controlador de PostgreSQL de Qt (paquete "
                                            "libqt6sql6-psql): no se puede abrir %1")
                                 .arg(shown));
    db.setHostName(target.host);
    db.setPort(target.port);
    db.setDatabaseName(target.dbname);
    db.setUserName(target.user);
    db.setConnectOptions(PostgresDialect::connectOptions());
    if (!db.open()) throw serverError(db.lastError(), shown);
    const QString programDir = m_programDir.isEmpty() && QCoreApplication::instance()
                                   ? QCoreApplication::applicationDirPath()
                                   : m_programDir;
    QSqlQuery query(db);
    const QStringList setup =
        PostgresDialect::schemaSetup(target.station, templatePath(programDir));
    for (const QString& sql : setup) {
        if (!query.exec(sql)) {
            // The error is copied before another statement runs. A failed statement inside a
            // transaction makes PostgreSQL refuse what follows until ROLLBACK; outside one,
            // ROLLBACK only draws a warning.
            const QSqlError error = query.lastError();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            throw serverError(error, shown);
        }
    }
    // These settings belong to the session, not to the database, so prepare() repeats them after
    // it reconnects. They run before the table check because current_schema() depends on the
    // session's search path.
    for (const QString& sql : PostgresDialect::sessionSetup(target.station)) {
        if (!query.exec(sql)) throw serverError(query.lastError(), shown);
    }
    // The same check as a file's: every table a recording needs, in the station's schema.
    if (!query.exec(
            QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                           "table_schema = current_schema() AND table_type = 'BASE TABLE'")))
        throw serverError(query.lastError(), shown);
    QSet<QString> present;
    while (query.next())
        present.insert(query.value(0).toString().toUpper());
    query.finish();
    QStringList missing;
    for (const QString& table : requiredTables()) {
        if (!present.contains(table.toUpper())) missing << table;
    }
    if (!missing.isEmpty())
        throw TDatabaseError(QStringLiteral("La base de datos %1 no tiene las tablas: %2")
                                 .arg(shown, listOfTables(missing)));
    // From here on the members that choose a dialect treat the connection as a server; until now
    // m_target was empty.
    m_target = target;
}

// The writer is made once and kept until close(). For a file, or with nothing open, the result is
// null, so callers must test it. Do not keep the pointer past close(), which destroys the object.
ServerRowWriter* TDatabase::rowWriter() {
    if (!m_writer && m_target.isServer() && isOpen())
        m_writer = std::make_unique<ServerRowWriter>(m_target, spoolFileFor(m_target.station));
    return m_writer.get();
}

// 21 names, Combinada last. listOfTables() relies on the instruments being in rising order.
QStringList TDatabase::requiredTables() {
    QStringList tables;
    for (int n = 1; n <= InstrumentTableCount; ++n)
        tables << instrumentTable(n);
    return tables << QStringLiteral("Combinada");
}

// Works under a connection name of its own, so a database that is open in the program is left
// alone. The handle lives inside the try block and is gone before removeDatabase on both ways out.
void TDatabase::checkFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) throw TDatabaseError(QStringLiteral("El archivo no existe: %1").arg(path));
    const QString name = newConnectionName();
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(SqliteDialect::driverName(), name);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(SqliteDialect::readOnlyConnectOptions());
        if (!db.open()) throw sqliteError(db.lastError(), path);
        checkTables(db, path);
    } catch (...) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void TDatabase::close() {
    // A connection is present exactly between a started open() and its cleanup, so a second
    // close() ends here and calls no listener.
    if (!QSqlDatabase::contains(m_connectionName)) return;
    // Copy first: a listener may remove itself.
    const auto listeners = m_closeListeners;
    // The connection is still open at this point, so a listener can finish its statements. Queries
    // that outlive it would keep the connection in use when it is removed.
    for (const auto& [key, listener] : listeners) {
        if (listener) listener();
    }
    // Rows still on their way are stored or spooled before the connection goes.
    m_writer.reset();
    // The queue works through this connection, so it has to be emptied and let go before the
    // connection closes. The wait is bounded at HeldFlushMs, 10 seconds.
    if (m_held) {
        m_held->flush(HeldFlushMs);
        m_held->detach();
        m_held.reset();
    }
    {
        // The inner block ends the handle's life before removeDatabase; Qt warns that the
        // connection is still in use when a handle remains.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    if (!m_path.isEmpty()) qCDebug(lcDatabase) << "closed" << m_path;
    // Released only after the file is closed, so another writer cannot get the lock while this
    // connection still holds the file. The listeners stay registered and are called again for the
    // next database.
    m_writerLock.reset();
    m_path.clear();
    m_readOnly = false;
    m_watching = false;
    m_writerHolder.clear();
    m_target = {};
}

QSqlQuery TDatabase::prepare(const QString& sql) const {
    if (!isOpen()) throw TDatabaseError(QStringLiteral("No hay cargada ninguna base de datos"));
    QSqlQuery query(database());
    // Forward-only has to be set before the statement is prepared, hence again on the new query
    // below.
    query.setForwardOnly(streamsResults());
    bool prepared = query.prepare(sql);
    if (!prepared && m_target.isServer() &&
        PostgresDialect::isConnectionFailure(query.lastError().nativeErrorCode(),
                                             query.lastError().text())) {
        // The server restarted or the network came back: one new connection.
        QSqlDatabase db = database();
        // One attempt only. If the server does not answer, the second prepare fails as well and
        // its error is the one thrown. A connection lost later, between prepare and exec, is not
        // handled here.
        db.close();
        if (db.open()) {
            QSqlQuery setup(db);
            for (const QString& step : PostgresDialect::sessionSetup(m_target.station))
                setup.exec(step);
        }
        // A fresh query replaces the one that belonged to the closed connection.
        query = QSqlQuery(db);
        query.setForwardOnly(streamsResults());
        prepared = query.prepare(sql);
    }
    if (!prepared)
        throw m_target.isServer() ? serverError(query.lastError(), m_path)
                                  : sqliteError(query.lastError(), m_path);
    return query;
}

// Values are bound by position from 0, so their order must be that of the placeholders. The same
// query can be run again with other values.
void TDatabase::run(QSqlQuery& query, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        // The error is built before finish(), which may clear the query's last error. finish()
        // then releases the statement, so a failed query the caller keeps holds nothing open.
        const TDatabaseError error =
            onServer(query.driver()) ? serverError(query.lastError(), QStringLiteral("la estación"))
                                     : sqliteError(query.lastError());
        query.finish();
        throw error;
    }
}

// The returned query is still active: while a SELECT on a file is not read to its end, finished or
// destroyed, it can keep a read lock there.
QSqlQuery TDatabase::exec(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = prepare(sql);
    run(query, values);
    return query;
}

// The table name is not quoted, so a server folds Instrumento3 to instrumento3 by itself. A number
// without a table makes exec() throw.
void TDatabase::deleteInstrumentRows(int m) {
    QSqlQuery query = exec(QStringLiteral("DELETE FROM ") + instrumentTable(m));
    query.finish();
}

// Keys start at 1 and are not reused, so an old key cannot remove a later listener. The map is
// ordered by key, so listeners run in the order they were added.
int TDatabase::addCloseListener(std::function<void()> listener) {
    const int key = m_nextListener++;
    m_closeListeners.emplace(key, std::move(listener));
    return key;
}

void TDatabase::removeCloseListener(int key) {
    m_closeListeners.erase(key);
}

// Always SQLite's quoting, even with a station open; SQL for the open connection needs quoted().
QString TDatabase::quotedIdentifier(const QString& name) {
    return SqliteDialect::quoteIdentifier(name);
}

QString TDatabase::quoted(const QString& name) const {
    return m_target.isServer() ? PostgresDialect::quoteIdentifier(name)
                               : SqliteDialect::quoteIdentifier(name);
}

QString TDatabase::visibleDate(const QString& column) const {
    return m_target.isServer() ? PostgresDialect::visibleDateSql(column)
                               : SqliteDialect::visibleDateSql(column);
}

// SQLite's CAST takes the number a text starts with: "12.5 C" sorts as 12.5 and "---" as 0, while
// COALESCE turns NULL into 0. The field goes into the SQL as it is, so it must already be quoted.
QString TDatabase::numericSort(const QString& field) const {
    return m_target.isServer() ? PostgresDialect::numericSortSql(field)
                               : QStringLiteral("COALESCE(CAST(%1 AS REAL), 0)").arg(field);
}

QString TDatabase::joinedTexts(const QStringList& quotedColumns, QChar separator) const {
    if (m_target.isServer()) return PostgresDialect::joinedTextsSql(quotedColumns, separator);
    // Three columns and ';' give printf('%s;%s;%s', a,b,c), where SQLite prints NULL as an empty
    // text. The separator lands inside a quoted format, so it must be neither a quote nor a
    // percent sign, and at least one column is needed.
    const QString format = QStringList(quotedColumns.size(), QStringLiteral("%s")).join(separator);
    return QStringLiteral("printf('%1', %2)").arg(format, quotedColumns.join(QLatin1Char(',')));
}

// name goes into the SQL unquoted and must be a plain identifier. An existing key table of that
// name makes the CREATE fail, so dropKeyTable() comes first when a name is used again.
void TDatabase::createKeyTable(const QString& name, const QString& select,
                               const QVariantList& values) {
    if (!m_target.isServer()) {
        // The table is its own index (k, id): filled in order, one sort in all.
        exec(QStringLiteral("CREATE TEMP TABLE %1 (k, id INTEGER, PRIMARY KEY (k, id)) WITHOUT "
                            "ROWID")
                 .arg(name));
        exec(QStringLiteral("INSERT INTO temp.%1 (k, id) %2").arg(name, select), values);
        return;
    }
    // A server prepares no CREATE ... AS: the key's type is read from the
    // selection's first column, the table made, filled, then indexed.
    QSqlQuery probe =
        exec(QStringLiteral("SELECT * FROM (%1) AS keys LIMIT 0").arg(select), values);
    // LIMIT 0 brings the column types without any row. The values are bound here and again for the
    // INSERT, since both statements contain the selection. A type not listed below stays text and
    // is sorted as text.
    const QMetaType type = probe.record().field(0).metaType();
    probe.finish();
    QString column = QStringLiteral("text");
    if (type.id() == QMetaType::Double || type.id() == QMetaType::Float)
        column = QStringLiteral("double precision");
    else if (type.id() == QMetaType::Int || type.id() == QMetaType::LongLong ||
             type.id() == QMetaType::UInt || type.id() == QMetaType::ULongLong)
        column = QStringLiteral("bigint");
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("CREATE TEMP TABLE %1 (k %2, id bigint)").arg(name, column)))
        throw serverError(query.lastError(), m_path);
    exec(QStringLiteral("INSERT INTO pg_temp.%1 (k, id) %2").arg(name, select), values);
    if (!query.exec(QStringLiteral("CREATE INDEX ON pg_temp.%1 (k, id)").arg(name)))
        throw serverError(query.lastError(), m_path);
}

QStringList TDatabase::tableColumns(const QString& table) const {
    if (!isOpen()) return {};
    const bool server = m_target.isServer();
    const QSqlRecord record = database().record(server ? table.toLower() : table);
    // Built at the first call and kept: 11 reading columns and 20 x 7 combined ones, 151 names
    // keyed by their lower case. "v_medido(ins3)" leads back to "V_medido(Ins3)".
    static const QHash<QString, QString> spelling = [] {
        QHash<QString, QString> names;
        QStringList all{
            QStringLiteral("Id"),           QStringLiteral("Fecha"),     QStringLiteral("Hora"),
            QStringLiteral("Valor_medido"), QStringLiteral("Set_point"), QStringLiteral("Potencia"),
            QStringLiteral("Alarma_1"),     QStringLiteral("Alarma_2"),  QStringLiteral("Alarma_3"),
            QStringLiteral("Alarma_4"),     QStringLiteral("Partida")};
        for (int n = 1; n <= InstrumentTableCount; ++n)
            all << combinedColumns(n);
        for (const QString& name : all)
            names.insert(name.toLower(), name);
        return names;
    }();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        if (!server) {
            columns << name;
        } else if (name != PostgresDialect::rowIdentityColumn()) {
            // A column the map does not know keeps the server's spelling instead of being dropped.
            columns << spelling.value(name, name);
        }
    }
    return columns;
}

// With nothing open the file branch is taken and exec() throws. The quiet return further down is
// for a station whose connection was lost: PostgreSQL drops temporary tables with their session,
// so nothing is left to remove.
void TDatabase::dropKeyTable(const QString& name) {
    const QString sql = QStringLiteral("DROP TABLE IF EXISTS %1").arg(keyTable(name));
    if (!m_target.isServer()) {
        exec(sql);
        return;
    }
    // Not a statement a server prepares.
    if (!isOpen()) return;
    QSqlQuery query(database());
    if (!query.exec(sql)) throw serverError(query.lastError(), m_path);
}

// The schema prefix makes sure that a stored table of the same name is neither read nor dropped by
// mistake.
QString TDatabase::keyTable(const QString& name) const {
    return (m_target.isServer() ? QStringLiteral("pg_temp.") : QStringLiteral("temp.")) + name;
}

QString TDatabase::instrumentTable(int n) {
    return QStringLiteral("Instrumento%1").arg(n);
}

QStringList TDatabase::combinedColumns(int n) {
    QStringList columns;
    // For n = 3 the first name is V_medido(Ins3) and the last AL4(Ins3). The parentheses make
    // quoting necessary wherever such a name enters SQL.
    for (const char* prefix : {"V_medido", "SP", "Pot", "AL1", "AL2", "AL3", "AL4"})
        columns << QStringLiteral("%1(Ins%2)").arg(QLatin1String(prefix)).arg(n);
    return columns;
}

QString TDatabase::dateToIso(const QString& shown) {
    // "31/02/2024" is no valid date, so it comes back as it was given.
    const QDate date = QDate::fromString(shown, VisibleFormat);
    // Years 1 to 9999 only: a negative one ("05/01/-2024") would be stored as
    // a text that no reader takes for a date and that is never shown again.
    const bool storable = date.isValid() && date.year() >= 1 && date.year() <= 9999;
    return storable ? date.toString(IsoFormat) : shown;
}

// Grids and exports show every date of millions of rows: "yyyy-mm-dd" is
// rearranged in place rather than parsed through a format.
QString TDatabase::dateFromIso(const QString& iso) {
    // The separators at 4 and 7 and a length of exactly 10 are tested first, so the fixed
    // positions used below exist.
    if (iso.size() != 10 || iso.at(4) != QLatin1Char('-') || iso.at(7) != QLatin1Char('-'))
        return iso;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const QChar c = iso.at(i);
            // Plain ASCII digits only; one other character returns the whole text untouched.
            // "2024-01-05" fills parts with 2024, 1 and 5.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return iso;
            parts[p] = parts[p] * 10 + (c.unicode() - '0');
        }
    }
    // Digits in the right places are not yet a date: "2024-02-30" is returned unchanged, and so is
    // year 0.
    if (!QDate::isValid(parts[0], parts[1], parts[2])) return iso;
    // Filled with slashes beforehand, so positions 2 and 5 are never written. For "2024-01-05",
    // d[8..9] gives "05", d[5..6] gives "01" and d[0..3] gives "2024": "05/01/2024".
    QString shown(10, QLatin1Char('/'));
    const QChar* d = iso.constData();
    QChar* out = shown.data();
    out[0] = d[8];
    out[1] = d[9];
    out[3] = d[5];
    out[4] = d[6];
    for (int i = 0; i < 4; ++i)
        out[6 + i] = d[i];
    return shown;
}

// SQLite's expression whatever is open; visibleDate() is the one that follows the connection.
QString TDatabase::visibleDateSql(const QString& column) {
    return SqliteDialect::visibleDateSql(column);
}
