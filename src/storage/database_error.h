#pragma once
// TDatabaseError: the one exception of the storage area. Kept apart from
// TDatabase so that the parts TDatabase itself is built from (the target's
// address, the dialects) can throw it without including the connection.

#include <QString>

#include <stdexcept>

// A database error: what went wrong in Spanish (in use, not a database, cannot
// open, disk full, tables missing ...), with the driver's own text after it in
// parentheses. Reaches the general error handler.
class TDatabaseError : public std::runtime_error {
public:
    explicit TDatabaseError(const QString& text);
    // A failure the driver reported: text holds driverText, the driver's own
    // words (English, as SQLite and PostgreSQL give them).
    TDatabaseError(const QString& text, const QString& driverText);
    QString text() const { return QString::fromUtf8(what()); }
    // The text without the driver's words: the Spanish explanation alone, for
    // a command line whose every message is Spanish.
    QString explanation() const;

private:
    QString m_driverText;
};
