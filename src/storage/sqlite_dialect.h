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
    // Connect options of a reader that shares the file with a recorder: it
    // opens read-only and waits at most busyMs for a commit in progress.
    static QString readerConnectOptions(int busyMs);
    // Connect options of the recorder's shared open: its start may wait a
    // moment for readers; recordingSetupSteps then sets no wait at all.
    static QString recordingConnectOptions();
    // What makes a connection hold its file exclusively and commit every
    // row durably.
    static QList<SetupStep> setupSteps();
    // The same commit settings for the recorder, which lets readers in: a
    // normal (shared) lock, a rollback journal, every commit synced, and no
    // busy wait, so a row that meets a reader is held and never waits in
    // the poll.
    static QList<SetupStep> recordingSetupSteps();
    // Whether a driver error code means another connection holds the file
    // (SQLITE_BUSY or SQLITE_LOCKED).
    static bool isBusy(const QString& nativeCode);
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
