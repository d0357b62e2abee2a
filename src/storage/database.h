#pragma once
// TDatabase: the main window's connection to the open database, an SQLite
// file that keeps the ".mdb" name of the original Access files. How the file
// is shared depends on who opens it (Access):
// - Own: the main window's open. The writer lock beside the file is taken
//   and the file is held exclusively: a second program (or a second
//   connection of this one) cannot open it and gets a failure at once. A
//   file whose writer lock another program holds (movira-recorder records
//   into it) is opened for reading instead, shared (isWatching()).
// - Record: movira-recorder's open. The writer lock keeps other writers out
//   but readers may read between two commits; a row that meets a reader
//   waits in heldRows() and the poll never waits.
// - Read: a reader (movira-cli, a viewer), read-only and shared.
//
// Every window that reads the recorded data goes through this one connection
// (database()).
//
// Dates: the tables store "Fecha" as an ISO date (yyyy-mm-dd) so that ordering
// by Fecha, Hora is chronological; the program shows and stamps dd/mm/yyyy.
// dateToIso / dateFromIso convert at this boundary.
//
// What is SQLite's own (open settings, quoting, the date expression) lives in
// SqliteDialect; the static helpers below hand over to it.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include "storage/database_error.h"
#include "storage/database_target.h"

#include <functional>
#include <map>
#include <memory>

class HeldRowQueue;
class WriterLock;
class ServerRowWriter;

class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Opens the database file at path as access says (see above), closing
    // the one open before. Throws TDatabaseError when the path is empty,
    // names no file, names a file that is no database, lacks a table of
    // requiredTables(), or the file is held by someone else (for Record:
    // another writer holds its writer lock).
    //
    // path may also name a station on a PostgreSQL server
    // (postgresql://[user@]host[:port]/dbname?station=NAME, DatabaseTarget):
    // the station's schema and tables are made when missing, and rows the
    // recorder stores go through rowWriter(). The server must answer at open.
    enum class Access { Own, Record, Read };
    void open(const QString& path, Access access = Access::Own);
    // The program folder: the template "Modelo.mod" that defines a station's
    // tables on a server, and MVdatos/spool-<station>.db, the spool of rows
    // kept while the server is away. Defaults to the executable's folder.
    void setProgramDir(const QString& dir) { m_programDir = dir; }
    // The spool file of station's rows under the program folder.
    QString spoolFileFor(const QString& station) const;
    // Closes the connection (no-op when closed). Listeners run first.
    void close();
    bool isOpen() const;
    // Path of the open file (or the server target as given); empty when closed.
    QString path() const { return m_path; }
    // What is open: an SQLite file or a station on a server.
    const DatabaseTarget& target() const { return m_target; }
    bool isServer() const { return m_target.isServer() && isOpen(); }
    // The file opened, but the system lets this program only read it (its mode,
    // an immutable flag, a read-only mount): it can be looked at, never written.
    bool isReadOnly() const { return m_readOnly && isOpen(); }
    // Opened for reading, shared, because another program records into the
    // file (it holds the writer lock): it is read-only too, and its rows
    // grow while it is open.
    bool isWatching() const { return m_watching && isOpen(); }
    // The program that holds the writer lock of a file opened for watching
    // ("movira-recorder, proceso 1234"), or empty.
    QString writerHolder() const { return m_writerHolder; }
    // The recorder's rows that wait for a reader to let go of the file; null
    // unless the file was opened with Access::Record.
    HeldRowQueue* heldRows() const { return m_held.get(); }
    // The recorder's road to the server (rows committed on a thread of their
    // own, spooled while the server is away), started at the first call, so
    // a station opened only to look at it gets no spool; null for an SQLite
    // file, where rows are stored on the caller's thread. Rows a previous
    // run left in the spool are sent once it starts.
    ServerRowWriter* rowWriter();
    // The same once started, for a look at its figures; null before.
    const ServerRowWriter* startedRowWriter() const { return m_writer.get(); }

    // The connection, for queries and models of the table windows.
    QSqlDatabase database() const;
    QString connectionName() const { return m_connectionName; }

    // Whether a query may read its rows as they come (forward only). Not on
    // a server: Qt's driver then streams one result per connection, and any
    // other statement meanwhile (even freeing a finished one) breaks it; a
    // server's results are fetched whole.
    bool streamsResults() const { return !m_target.isServer(); }
    // A prepared statement on the open connection. Throws TDatabaseError.
    QSqlQuery prepare(const QString& sql) const;
    // Binds values to the placeholders of a prepared statement, in order, and
    // runs it. Throws TDatabaseError; a failed statement changes nothing.
    static void run(QSqlQuery& query, const QVariantList& values = {});
    // prepare + run: the query is left positioned before its first row.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const;

    // Deletes every row of instrument M's table.
    void deleteInstrumentRows(int m);

    // Called right before the connection closes, so that holders of
    // prepared statements can let them go. Returns a key for removal.
    int addCloseListener(std::function<void()> listener);
    void removeCloseListener(int key);

    // The tables a recording needs: Instrumento1..Instrumento20 and Combinada
    // (found in any letter case).
    static QStringList requiredTables();
    static constexpr int InstrumentTableCount = 20;
    // Checks, through a read-only connection of its own that changes nothing,
    // that the file at path is a database with every required table. Throws
    // TDatabaseError naming what is wrong. The template is checked so before
    // it is copied.
    static void checkFile(const QString& path);

    // A column or table name quoted for SQL ("V_medido(Ins3)" needs it).
    static QString quotedIdentifier(const QString& name);
    // The same for the open connection's database (a server folds names to
    // lower case).
    QString quoted(const QString& name) const;
    // visibleDateSql for the open connection's database.
    QString visibleDate(const QString& column) const;
    // A reading column (text) as a number for sorting; 0 for texts that are
    // no number.
    QString numericSort(const QString& field) const;
    // One SELECT expression: the quoted columns' texts joined by separator,
    // NULL as an empty text.
    QString joinedTexts(const QStringList& quotedColumns, QChar separator) const;
    // The columns of table in table order, named as the template names them
    // (a server's lower-case names are given their template spelling, and
    // the row identity column the server keeps is left out). Empty when the
    // table does not exist.
    QStringList tableColumns(const QString& table) const;
    // Makes the temporary key table name from select (which yields k, id in
    // order, with values bound to its placeholders), indexed on (k, id).
    // Throws TDatabaseError.
    void createKeyTable(const QString& name, const QString& select, const QVariantList& values);
    // Drops the key table when it exists. Throws TDatabaseError.
    void dropKeyTable(const QString& name);
    // The name to read the key table by.
    QString keyTable(const QString& name) const;
    // "Instrumento" + N, the table of instrument N.
    static QString instrumentTable(int n);
    // The seven value columns of instrument N in COMBINADA, in table order:
    // V_medido(InsN), SP(InsN), Pot(InsN), AL1(InsN) .. AL4(InsN).
    static QStringList combinedColumns(int n);

    // "05/01/2024" -> "2024-01-05". A text that is not a valid dd/mm/yyyy
    // date of a year 1 to 9999 is returned unchanged, so that nothing handed
    // in is lost.
    static QString dateToIso(const QString& shown);
    // "2024-01-05" -> "05/01/2024"; other texts unchanged.
    static QString dateFromIso(const QString& iso);
    // An SQL expression that shows an ISO date column as dd/mm/yyyy, for
    // SELECT lists of the table windows: visibleDateSql("Fecha").
    static QString visibleDateSql(const QString& column);

private:
    void openChecked(const QString& path, Access access, int readerBusyMs = 0);
    void openFile(const QString& path, Access access);
    void openServer(const DatabaseTarget& target);

    QString m_connectionName;
    QString m_path;
    bool m_readOnly = false;
    bool m_watching = false;
    QString m_writerHolder;
    std::unique_ptr<WriterLock> m_writerLock;
    std::unique_ptr<HeldRowQueue> m_held;
    DatabaseTarget m_target;
    QString m_programDir;
    std::unique_ptr<ServerRowWriter> m_writer;
    std::map<int, std::function<void()>> m_closeListeners;
    int m_nextListener = 1;
};
