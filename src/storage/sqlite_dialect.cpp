#include "storage/sqlite_dialect.h"

QString SqliteDialect::driverName() {
    return QStringLiteral("QSQLITE");
}

QString SqliteDialect::connectOptions() {
    // No busy wait: a database in use by another program must fail at once.
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
}

QString SqliteDialect::readOnlyConnectOptions() {
    return QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0");
}

QString SqliteDialect::readerConnectOptions(int busyMs) {
    return QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs);
}

QString SqliteDialect::recordingConnectOptions() {
    // The start writes the file's header once (the read-only check, the
    // journal's table): a reader's query in progress may take a moment.
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000");
}

QList<SqliteDialect::SetupStep> SqliteDialect::recordingSetupSteps() {
    return {
        // A normal lock: readers share the file between two commits; the
        // writer lock beside the file keeps a second writer out.
        {QStringLiteral("PRAGMA locking_mode=NORMAL"), QStringLiteral("normal")},
        // As in setupSteps: every commit lands in the file itself.
        {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("delete")},
        {QStringLiteral("PRAGMA synchronous=FULL"), {}},
        {firstReadSql(), {}},
    };
}

bool SqliteDialect::isBusy(const QString& nativeCode) {
    bool numeric = false;
    const int code = nativeCode.toInt(&numeric) & 0xff;
    return numeric && (code == 5 || code == 6);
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
        {firstReadSql(), {}},
    };
}

QString SqliteDialect::firstReadSql() {
    return QStringLiteral("SELECT count(*) FROM sqlite_master");
}

namespace {

// SQLite's primary result codes that an operator can act on.
enum SqliteCode {
    Perm = 3,
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADb = 26,
};

} // namespace

QString SqliteDialect::describeError(const QString& nativeCode, const QString& driverText,
                                     const QString& path) {
    bool numeric = false;
    // Extended codes carry the primary one in their low byte.
    const int code = nativeCode.toInt(&numeric) & 0xff;
    const QString named = path.isEmpty() ? QString() : QLatin1Char(' ') + path;
    const QString database = QStringLiteral("la base de datos") + named;
    const QString missingTable = QStringLiteral("no such table: ");
    QString text;
    switch (numeric ? code : -1) {
    case Busy:
    case Locked:
        text = QStringLiteral("La base de datos%1 está en uso por otro programa").arg(named);
        break;
    case NotADb:
        text = QStringLiteral("El archivo%1 no es una base de datos").arg(named);
        break;
    case Perm:
    case CantOpen:
        text = QStringLiteral("No se puede abrir el archivo%1: falta permiso de acceso al "
                              "archivo o a su carpeta")
                   .arg(named);
        break;
    case ReadOnly:
        text = QStringLiteral("La base de datos%1 es de solo lectura: no se pueden guardar "
                              "registros")
                   .arg(named);
        break;
    case Full:
        text = QStringLiteral("No queda espacio para %1: el disco está lleno").arg(database);
        break;
    case IoErr:
        text = QStringLiteral("Error de lectura o escritura en el disco de %1").arg(database);
        break;
    case Corrupt:
        text = QStringLiteral("La base de datos%1 está dañada").arg(named);
        break;
    default:
        // SQLite names the table in its text: "no such table: X".
        if (driverText.startsWith(missingTable))
            text = QStringLiteral("La base de datos%1 no tiene la tabla %2")
                       .arg(named,
                            driverText.mid(missingTable.size()).section(QLatin1Char(' '), 0, 0));
        else
            text = QStringLiteral("Error de %1").arg(database);
        break;
    }
    return driverText.isEmpty() ? text
                                : text + QStringLiteral(" (") + driverText + QLatin1Char(')');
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
