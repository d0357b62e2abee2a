#include "storage/sqlite_dialect.h"

QString SqliteDialect::driverName() {
    return QStringLiteral("QSQLITE");
}

QString SqliteDialect::connectOptions() {
    // No busy wait: a database in use by another program must fail at once.
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
}

QList<SqliteDialect::SetupStep> SqliteDialect::setupSteps() {
    return {
        // Exclusive share mode: once taken, the file's lock is kept until
        // the connection closes, so no other program can read or write it.
        {QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"), QStringLiteral("exclusive")},
        // A rollback journal: each commit writes its rows into the file
        // itself, so the file alone is complete (a copy to a stick needs
        // nothing beside it). A file an earlier version left in write-ahead
        // log mode has its log folded in here and becomes a plain file.
        {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("delete")},
        // Every commit is synced: a stored row survives a power cut.
        {QStringLiteral("PRAGMA synchronous=FULL"), {}},
        // Take the exclusive lock now, so that a database in use fails here.
        {QStringLiteral("BEGIN EXCLUSIVE"), {}},
        {QStringLiteral("COMMIT"), {}},
        // A file that is no database fails on its first read.
        {QStringLiteral("SELECT count(*) FROM sqlite_master"), {}},
    };
}

QString SqliteDialect::quoteIdentifier(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SqliteDialect::visibleDateSql(const QString& column) {
    const QString c = quoteIdentifier(column);
    return QStringLiteral("CASE WHEN %1 LIKE '____-__-__' THEN substr(%1, 9, 2) || '/' || "
                          "substr(%1, 6, 2) || '/' || substr(%1, 1, 4) ELSE %1 END")
        .arg(c);
}
