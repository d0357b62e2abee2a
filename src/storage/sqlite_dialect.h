#pragma once
// SqliteDialect: everything the database layer does that is SQLite's own, in
// one place: the driver and its connect options, the statements that set up
// a freshly opened connection (exclusive lock, journal, sync), identifier
// quoting and the expression that shows an ISO date column as dd/mm/yyyy.
//
// TDatabase is its only user. A server database later gets a class of its own
// with the same members, and TDatabase picks one by the file or URL it opens;
// nothing outside src/storage needs to change.

#include <QList>
#include <QString>

class SqliteDialect {
public:
    // One statement run right after the connection opens, in order. When
    // answer is not empty, the statement's first value must be that text
    // (a pragma that could not be applied answers with the old setting).
    struct SetupStep {
        QString sql;
        QString answer;
    };

    // The Qt driver's name.
    static QString driverName();
    // Connect options: a file held by another program fails at once.
    static QString connectOptions();
    // Connect options of a look that must change nothing (the template check).
    static QString readOnlyConnectOptions();
    // What makes a connection hold its file exclusively and commit every
    // row durably.
    static QList<SetupStep> setupSteps();
    // A first read of the file: fails on a file that is no database.
    static QString firstReadSql();

    // What a driver failure means, in Spanish, for an operator: the common
    // SQLite failures (in use, not a database, cannot open, read-only, disk
    // full, damaged, missing table) named plainly, with the driver's own text
    // after it in parentheses for whoever diagnoses. nativeCode is the
    // driver's error code; path, when known, names the file.
    static QString describeError(const QString& nativeCode, const QString& driverText,
                                 const QString& path = {});

    // A column or table name quoted for SQL ("V_medido(Ins3)" needs it).
    static QString quoteIdentifier(const QString& name);
    // A SELECT expression that shows the ISO date column as dd/mm/yyyy;
    // any other text in the column is shown as it is.
    static QString visibleDateSql(const QString& column);
};
