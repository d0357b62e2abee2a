#pragma once
// ReportRows: the rows a report prints, read from one forward-only query as
// they are needed. Each row comes as the texts of the report's fields in the
// report's order, shown as the grid shows them (dates dd/mm/yyyy; readings
// as stored). A field the query does not return prints empty.

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <vector>

class TDatabase;

class ReportRows {
public:
    // Runs sql with values. Throws TDatabaseError (no database, no such
    // table or column).
    ReportRows(TDatabase& db, const QString& sql, const QVariantList& values,
               const QStringList& fields);
    // The next row's texts; false when there are no more.
    bool next(QStringList& row);
    qint64 read() const { return m_read; }

private:
    QSqlQuery m_query;
    std::vector<int> m_index; // of each field in the query's record, or -1
    std::vector<bool> m_date;
    qint64 m_read = 0;
    bool m_done = false;
};
