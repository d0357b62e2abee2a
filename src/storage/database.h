#pragma once
// TDatabase: the main window's connection to the open database, an SQLite
// file that keeps the ".mdb" name of the original Access files. The file is
// held exclusively while open: a second program (or a second connection of
// this one) cannot open it and gets a failure at once.
//
// Every window that reads the recorded data goes through this one connection
// (database()), since no other can open the file.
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

#include <functional>
#include <map>
#include <stdexcept>

// A database error: what went wrong in Spanish (in use, not a database, cannot
// open, disk full, tables missing ...), with the driver's own text after it in
// parentheses. Reaches the general error handler.
class TDatabaseError : public std::runtime_error {
public:
    explicit TDatabaseError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};

class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // Opens the database file at path exclusively, closing the one open
    // before. Throws TDatabaseError when the path is empty, names no file,
    // names a file that is no database, lacks a table of requiredTables(), or
    // the file is held by someone else.
    void open(const QString& path);
    // Closes the connection (no-op when closed). Listeners run first.
    void close();
    bool isOpen() const;
    // Path of the open file; empty when closed.
    QString path() const { return m_path; }

    // The connection, for queries and models of the table windows.
    QSqlDatabase database() const;
    QString connectionName() const { return m_connectionName; }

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
    // "Instrumento" + N, the table of instrument N.
    static QString instrumentTable(int n);
    // The seven value columns of instrument N in COMBINADA, in table order:
    // V_medido(InsN), SP(InsN), Pot(InsN), AL1(InsN) .. AL4(InsN).
    static QStringList combinedColumns(int n);

    // "05/01/2024" -> "2024-01-05". A text that is not a valid dd/mm/yyyy
    // date is returned unchanged, so that nothing handed in is lost.
    static QString dateToIso(const QString& shown);
    // "2024-01-05" -> "05/01/2024"; other texts unchanged.
    static QString dateFromIso(const QString& iso);
    // An SQL expression that shows an ISO date column as dd/mm/yyyy, for
    // SELECT lists of the table windows: visibleDateSql("Fecha").
    static QString visibleDateSql(const QString& column);

private:
    void openChecked(const QString& path);

    QString m_connectionName;
    QString m_path;
    std::map<int, std::function<void()>> m_closeListeners;
    int m_nextListener = 1;
};
