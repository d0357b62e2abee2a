/*
 * Runs the query in the constructor and settles there, once per field, its place in the record and
 * whether it holds a date, so that next() turns each record into texts without looking names up
 * again.
 */
#include "tables/reports/report_rows.h"

#include "storage/database.h"
#include "tables/cell_rules.h"

#include <QSqlRecord>

ReportRows::ReportRows(TDatabase& db, const QString& sql, const QVariantList& values,
                       const QStringList& fields)
    : m_query(db.prepare(sql)) {
    TDatabase::run(m_query, values);
    const QSqlRecord record = m_query.record();
    for (const QString& f : fields) {
        int index = record.indexOf(f);
        // Field names match in any letter case, as the database does.
        for (int c = 0; index < 0 && c < record.count(); ++c)
            if (record.fieldName(c).compare(f, Qt::CaseInsensitive) == 0) index = c;
        m_index.push_back(index);
        // A field counts as a date when CellRules changes a sample ISO date to show it.
        m_date.push_back(CellRules::shown(f, QStringLiteral("2000-01-02")) !=
                         QLatin1String("2000-01-02"));
    }
}

bool ReportRows::next(QStringList& row) {
    // m_done keeps later calls off the finished query; row keeps its old texts when this returns
    // false.
    if (m_done || !m_query.next()) {
        // The statement lets go of the table as soon as it is read through.
        if (!m_done) m_query.finish();
        m_done = true;
        return false;
    }
    row.clear();
    row.reserve(static_cast<qsizetype>(m_index.size()));
    for (std::size_t c = 0; c < m_index.size(); ++c) {
        if (m_index[c] < 0) {
            row.append(QString());
            continue;
        }
        const QString text = m_query.value(m_index[c]).toString();
        row.append(m_date[c] ? TDatabase::dateFromIso(text) : text);
    }
    ++m_read;
    return true;
}
