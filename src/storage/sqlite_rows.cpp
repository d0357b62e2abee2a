/*
 * Runs one SQL statement directly on the SQLite connection that TDatabase holds and hands out its
 * cells as raw bytes, integers or QVariants. open() borrows the connection's handle, prepares the
 * statement and binds the values; next() must then return true before kind(), integer(), text() or
 * value() read the row it stopped on. The statement belongs to the SqliteRows object and is
 * finalized with it, while the connection stays the driver's, so the object must be gone before
 * the connection closes.
 */
#include "storage/sqlite_rows.h"

#include "storage/database.h"
#include "storage/sqlite_dialect.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QTime>

#include <sqlite3.h>

namespace {

// The driver's handle, when it is a connection of the SQLite this program
// links. The driver's SELECT sqlite_version() answering the version linked
// here tells that one library serves both (Debian's driver uses the
// system's); it is asked once, the driver being loaded once per process.
sqlite3* sharedHandle(const TDatabase& db) {
    if (db.isServer() || !db.isOpen()) return nullptr;
    QSqlDatabase connection = db.database();
    const QSqlDriver* driver = connection.driver();
    if (!driver || driver->dbmsType() != QSqlDriver::SQLite) return nullptr;
    const QVariant handle = driver->handle();
    // The variant's type name is checked because the cast at the end reads its storage as a
    // sqlite3*; with another type inside, that read would be undefined.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    // The first connection to get this far settles the answer for the whole process. A query that
    // fails counts as a different library, so later calls get null as well.
    static const bool sameLibrary = [&connection] {
        QSqlQuery query(connection);
        return query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next() &&
               query.value(0).toString() == QLatin1String(sqlite3_libversion());
    }();
    return sameLibrary ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
}

// In Qt 6 a QVariant holding a null QString or QDate is not itself null, so the value inside has
// to be asked. QString() becomes NULL, while an empty but non-null string is bound as empty text.
bool boundAsNull(const QVariant& value) {
    if (value.isNull()) return true;
    switch (value.userType()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return value.toDate().isNull();
    case QMetaType::QTime:
        return value.toTime().isNull();
    case QMetaType::QDateTime:
        return value.toDateTime().isNull();
    default:
        return false;
    }
}

int bindText(sqlite3_stmt* statement, int at, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is destroyed on return,
    // long before the statement is stepped. The length is in bytes, not characters.
    return sqlite3_bind_text(statement, at, utf8.constData(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT);
}

// One value the way Qt's driver binds it.
int bind(sqlite3_stmt* statement, int at, const QVariant& value) {
    if (boundAsNull(value)) return sqlite3_bind_null(statement, at);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, at, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(statement, at, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, at, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // An unsigned int needs the 64-bit call: 4000000000 does not fit in a signed 32-bit int.
        return sqlite3_bind_int64(statement, at, value.toLongLong());
    case QMetaType::QDateTime:
        return bindText(statement, at, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(statement, at, value.toTime().toString(u"hh:mm:ss.zzz"));
    default:
        // Types without a case of their own go in as text; a QDate, for one, becomes its ISO form,
        // such as "2024-01-05".
        return bindText(statement, at, value.toString());
    }
}

} // namespace

void SqliteRows::Finalize::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::optional<SqliteRows> SqliteRows::open(const TDatabase& db, const QString& sql,
                                           const QVariantList& values) {
    sqlite3* handle = sharedHandle(db);
    if (!handle) return std::nullopt;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    // An SQL text that is empty or only a comment prepares with SQLITE_OK but yields no statement,
    // hence the second test. Finalizing a null statement does nothing.
    if (sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size()), &prepared,
                           nullptr) != SQLITE_OK ||
        !prepared) {
        sqlite3_finalize(prepared);
        return std::nullopt;
    }
    // Ownership passes to rows before anything is bound, so the early return below finalizes the
    // statement too.
    SqliteRows rows(prepared);
    for (int i = 0; i < values.size(); ++i) {
        // SQLite numbers placeholders from 1, so values.at(0) goes to placeholder 1. A value too
        // many makes the bind fail; placeholders left without a value read as NULL.
        if (bind(prepared, i + 1, values.at(i)) != SQLITE_OK) return std::nullopt;
    }
    return rows;
}

bool SqliteRows::next() {
    // The first step gives the first row. Callers must stop at false: stepping again after
    // SQLITE_DONE would start the statement over.
    const int result = sqlite3_step(m_statement.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // In the words the driver would use for a failed row.
    sqlite3* handle = sqlite3_db_handle(m_statement.get());
    // The extended code keeps the detail of the failure: a failed read gives 266, whose low byte
    // is the general I/O error 10.
    const QSqlError error(QStringLiteral("Unable to fetch row"),
                          QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::ConnectionError,
                          QString::number(sqlite3_extended_errcode(handle)));
    throw TDatabaseError(
        SqliteDialect::describeError(error.nativeErrorCode(), error.text().trimmed(), QString()),
        error.text().trimmed());
}

SqliteRows::Kind SqliteRows::kind(int column) const {
    // The cast works because the values of Kind equal SQLite's type codes, so they must not be
    // renumbered.
    return static_cast<Kind>(sqlite3_column_type(m_statement.get(), column));
}

qint64 SqliteRows::integer(int column) const {
    return sqlite3_column_int64(m_statement.get(), column);
}

QByteArrayView SqliteRows::text(int column) const {
    // The text is fetched before its size because this call may convert the cell to UTF-8, and the
    // byte count must be that of the converted form.
    const auto* bytes = sqlite3_column_text(m_statement.get(), column);
    const int size = sqlite3_column_bytes(m_statement.get(), column);
    return {reinterpret_cast<const char*>(bytes), size};
}

QVariant SqliteRows::value(int column) const {
    sqlite3_stmt* statement = m_statement.get();
    switch (kind(column)) {
    case Kind::Integer:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case Kind::Real:
        return QVariant(sqlite3_column_double(statement, column));
    case Kind::Blob: {
        const void* bytes = sqlite3_column_blob(statement, column);
        return QVariant(
            QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(statement, column)));
    }
    case Kind::Text: {
        const void* utf16 = sqlite3_column_text16(statement, column);
        // The size comes in bytes and QString wants UTF-16 units: "Err" is 6 bytes, so 3 units.
        // QString copies them, so the value outlives the row, but the conversion can invalidate a
        // view that text() gave for this cell.
        return QVariant(QString(static_cast<const QChar*>(utf16),
                                sqlite3_column_bytes16(statement, column) / 2));
    }
    case Kind::Null:
        break;
    }
    return QVariant(QMetaType::fromType<QString>());
}
