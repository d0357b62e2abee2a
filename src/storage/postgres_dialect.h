#pragma once
// PostgresDialect: what the database layer does differently on a PostgreSQL
// server (Qt's QPSQL driver), beside SqliteDialect: connect options that keep
// a dead or silent server from hanging anything, the station's schema and
// tables made on first use from the template's own CREATE statements,
// identifier quoting and the SQL the table windows and charts need.
//
// Names: the template's unquoted names fold to lower case on the server, so
// every quoted name is lower-cased too; "Instrumento3" and Instrumento3 then
// name the same table, as they do in SQLite.

#include <QString>
#include <QStringList>

struct DatabaseTarget;

class PostgresDialect {
public:
    static QString driverName();
    // libpq options: a bounded connect, TCP keepalives and a user timeout so
    // that a server that went away is noticed in seconds.
    static QString connectOptions();
    // Run after every connect: the station's schema first in the search path
    // (so the program's unqualified table names reach it) and a statement
    // timeout.
    static QStringList sessionSetup(const QString& station);
    // Creates the station's schema, its tables and indexes and the row
    // identity column when they are missing; one transaction, serialised
    // between stations that start at once. templateFile is the template
    // database whose CREATE statements define the tables.
    static QStringList schemaSetup(const QString& station, const QString& templateFile);
    // The column that holds each recorded row's identity (a UUID), unique per
    // table, so a row sent twice is stored once.
    static QString rowIdentityColumn();

    static QString quoteIdentifier(const QString& name);
    static QString visibleDateSql(const QString& column);
    // A reading column as a number for sorting; texts that are no number sort as 0.
    static QString numericSortSql(const QString& field);
    // The columns' texts joined by separator in one value (NULL as empty).
    static QString joinedTextsSql(const QStringList& quotedColumns, QChar separator);

    // An operator's sentence for a failure on the server named by target;
    // the driver's text follows in parentheses.
    static QString describeError(const QString& nativeCode, const QString& driverText,
                                 const QString& target);
    // True when the failure means the server cannot be reached (as opposed
    // to a refused statement): such rows go to the spool.
    static bool isConnectionFailure(const QString& nativeCode, const QString& driverText);
};
