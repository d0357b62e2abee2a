#pragma once
// DatabaseTarget: where a recording lives, as typed after --database or in
// "Cargar base": an SQLite file path, or a PostgreSQL server as
//   postgresql://[user@]host[:port]/dbname?station=NAME
// The password never comes from the target: libpq finds it in ~/.pgpass or
// PGPASSWORD, so it never shows in a command line, a list or Movira.ini.
//
// Every station records into a schema of its own named after it; the name is
// checked here (letters, digits, underscore) and quoted wherever it is used.

#include <QString>

struct DatabaseTarget {
    enum class Kind { Sqlite, Postgres };

    Kind kind = Kind::Sqlite;
    QString path; // Sqlite: the file
    QString user; // Postgres: empty for libpq's default (the system user)
    QString host;
    int port = 5432;
    QString dbname;
    QString station;

    // Reads a target. A text that does not start with "postgresql://" (or
    // "postgres://") is an SQLite path and is taken as it is. Throws
    // TDatabaseError with the reason in Spanish for a server address that
    // cannot be used.
    static DatabaseTarget parse(const QString& text);
    // True when text names a server (by its scheme), valid or not.
    static bool isServerText(const QString& text);
    // Empty when name may name a station, else why not (in Spanish).
    static QString stationProblem(const QString& name);

    bool isServer() const { return kind == Kind::Postgres; }
    // The target written back: the path, or the address without any secret.
    QString text() const;
};
