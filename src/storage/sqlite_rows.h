#pragma once
// SqliteRows: a statement run on the open SQLite file through SQLite's own
// interface, for readers of many rows (the CSV export). Qt's driver turns every
// cell into a QVariant holding a QString; here a cell is read as the bytes
// SQLite holds, and only the rare cell that needs the driver's own formatting
// (a REAL, a blob, text that is not well-formed UTF-8) is turned into one.
//
// The statement runs on the connection TDatabase holds (the driver's handle),
// so the file stays opened once and exclusively. The driver and this program
// link the same shared SQLite library; where they would not (another SQLite
// version answers through the driver), open() gives nothing and the caller
// reads through the driver.

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

struct sqlite3_stmt;
class TDatabase;

class SqliteRows {
public:
    // SQLite's own type codes of a cell.
    enum class Kind { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

    // sql prepared on db's connection with values bound to its placeholders
    // in order, as TDatabase::run binds them. Nothing when db is no SQLite
    // file or the statement fails to prepare or bind (the driver then reports
    // the failure in its own words).
    static std::optional<SqliteRows> open(const TDatabase& db, const QString& sql,
                                          const QVariantList& values);

    // Steps to the next row; false after the last. Throws TDatabaseError.
    bool next();
    Kind kind(int column) const;
    qint64 integer(int column) const;
    // The UTF-8 bytes of a text cell, valid until the next call on this row.
    QByteArrayView text(int column) const;
    // The cell as Qt's driver gives it (NULL as a null QString).
    QVariant value(int column) const;

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    explicit SqliteRows(sqlite3_stmt* statement) : m_statement(statement) {}

    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};
