/*
 * Turns a filter or an order into a temporary key table and writes the SQL that reads the chosen
 * rows through it. filter() and order() go through build(), which drops the former table, fills a
 * new one and keeps the sort expression and condition it used. Those kept pieces serve again in
 * takeInRowsAfter(), which extends the key table, and in fullPassSql(), which reads the recorded
 * table without it. With no filter or order the statements page the recorded table by Id alone.
 * The recorded table has the alias c throughout, since the kept pieces name their columns with it.
 */
#include "tables/row_selection.h"

#include "storage/database.h"
#include "tables/cell_rules.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

Q_LOGGING_CATEGORY(lcRowSelection, "movira.tables", QtWarningMsg)

namespace {

QString newTemporaryName() {
    // The counter is shared by the whole process, so two selections on one connection cannot get
    // the same table name.
    static std::atomic<int> counter{0};
    return QStringLiteral("movira_rows_%1").arg(++counter);
}

} // namespace

RowSelection::RowSelection(TDatabase& db, QString table) : m_db(db), m_table(std::move(table)) {
    if (!m_db.isOpen()) throw TDatabaseError(QStringLiteral("No hay una base de datos abierta"));
    m_tableColumns = m_db.tableColumns(m_table);
    if (m_tableColumns.isEmpty())
        throw TDatabaseError(
            QStringLiteral("La tabla %1 no existe en la base de datos").arg(m_table));
}

RowSelection::~RowSelection() {
    dropTemporary();
}

QString RowSelection::checkedColumn(const QString& column) const {
    for (const QString& c : m_tableColumns) {
        if (c.compare(column, Qt::CaseInsensitive) == 0) return c;
    }
    throw TDatabaseError(
        QStringLiteral("La columna %1 no existe en la tabla %2").arg(column, m_table));
}

void RowSelection::filter(const QString& column, const QString& value) {
    const QString name = checkedColumn(column);
    const QString field = QStringLiteral("c.") + m_db.quoted(name);
    // The key is compared as a number, so " 42 " finds row 42 while "4x" throws before the present
    // selection is dropped.
    if (CellRules::isKey(name)) {
        bool ok = false;
        const qint64 key = value.trimmed().toLongLong(&ok);
        if (!ok)
            throw TDatabaseError(QStringLiteral("\"%1\" no es un número de registro").arg(value));
        // A filter sorts by the constant 0: with k equal in all its rows, the order falls to id,
        // and the paging statements need no separate form for filters.
        build(QStringLiteral("0"), field + QStringLiteral(" = ?"), {key});
    } else if (value.isEmpty()) {
        // An empty value finds cells that are NULL as well as those holding empty text; "= ?"
        // would never match NULL.
        build(QStringLiteral("0"), QStringLiteral("(%1 IS NULL OR %1 = '')").arg(field), {});
    } else {
        build(QStringLiteral("0"), field + QStringLiteral(" = ?"),
              {CellRules::stored(name, value)});
    }
    // Set only after build(), which resets the kind to All on its way. If build() throws, this
    // line is not reached and the selection stays at every row.
    m_kind = Kind::Filtered;
}

void RowSelection::order(const QString& column) {
    const QString name = checkedColumn(column);
    const QString field = QStringLiteral("c.") + m_db.quoted(name);
    // Readings are stored as text; "100" must come after "25".
    const QString sort = CellRules::isReading(name) ? m_db.numericSort(field)
                                                    : QStringLiteral("COALESCE(%1, '')").arg(field);
    // COALESCE makes a NULL sort as empty text. A NULL k would also drop out of the (k, id)
    // comparisons in after() and before().
    build(sort, {}, {});
    m_kind = Kind::Ordered;
}

void RowSelection::clear() {
    dropTemporary();
}

// Resets all that build() and its callers set, but not the date limits, which belong to
// limitDates() and outlive a change of filter or order.
void RowSelection::abandon() {
    m_temporary.clear();
    m_kind = Kind::All;
    m_sortExpression.clear();
    m_condition.clear();
    m_values.clear();
}

// The selected keys in order, with their sort values, into a temporary table
// indexed for paging. A failure leaves every row selected.
void RowSelection::build(const QString& sortExpression, const QString& condition,
                         const QVariantList& values) {
    dropTemporary();
    const QString name = newTemporaryName();
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    try {
        // The key table, made from the selection in order.
        const QString select =
            QStringLiteral("SELECT %1 AS k, c.Id AS id FROM %2 c%3 ORDER BY 1, 2")
                .arg(sortExpression, m_db.quoted(m_table), where);
        // The name is noted before the table is made, so that the catch below can drop whatever a
        // failed creation left behind.
        m_temporary = name;
        m_db.createKeyTable(name, select, values);
    } catch (...) {
        dropTemporary();
        throw;
    }
    // Kept only once the table exists, because dropTemporary() above has cleared them and a
    // failure must leave them empty.
    m_sortExpression = sortExpression;
    m_condition = condition;
    m_values = values;
}

// Also runs from the destructor, so a failed drop is logged and not thrown. The selection is
// forgotten even then, and the next build() takes a fresh name.
void RowSelection::dropTemporary() {
    if (!m_temporary.isEmpty() && m_db.isOpen()) {
        try {
            m_db.dropKeyTable(m_temporary);
        } catch (const TDatabaseError& e) {
            qCWarning(lcRowSelection) << "dropping" << m_temporary << "failed:" << e.text();
        }
    }
    abandon();
}

QString RowSelection::from() const {
    if (m_kind == Kind::All) return m_db.quoted(m_table) + QStringLiteral(" c");
    return QStringLiteral("%1 o JOIN %2 c ON c.Id = o.id")
        .arg(m_db.keyTable(m_temporary), m_db.quoted(m_table));
}

QString RowSelection::offsetSelect(const QString& columns, bool descending) const {
    if (m_kind == Kind::All)
        return QStringLiteral("SELECT c.Id, %1 FROM %2 c ORDER BY %3 LIMIT ? OFFSET ?")
            .arg(columns, m_db.quoted(m_table), orderBy(descending));
    // The rows skipped are counted in the key table alone, never joined.
    const QString order = descending ? QStringLiteral("k DESC, id DESC") : QStringLiteral("k, id");
    // The inner ORDER BY picks the block and the outer one sorts it again, as a join need not keep
    // the order of its subquery. With size 50, 100 skipped and descending, it reads the 101st to
    // 150th rows from the end, the last of them first.
    return QStringLiteral("SELECT o.k, o.id, %1 FROM (SELECT k, id FROM %2 ORDER BY %3 "
                          "LIMIT ? OFFSET ?) o JOIN %4 c ON c.Id = o.id ORDER BY %5")
        .arg(columns, m_db.keyTable(m_temporary), order, m_db.quoted(m_table), orderBy(descending));
}

QString RowSelection::keySelect() const {
    return m_kind == Kind::All ? QStringLiteral("c.Id") : QStringLiteral("o.k, o.id");
}

QString RowSelection::orderBy(bool descending) const {
    if (m_kind == Kind::All)
        return descending ? QStringLiteral("c.Id DESC") : QStringLiteral("c.Id");
    return descending ? QStringLiteral("o.k DESC, o.id DESC") : QStringLiteral("o.k, o.id");
}

// With an order, k alone would skip or repeat rows that share a value, so the pair is compared:
// past ('25', 7) come ('25', 9) and ('30', 2), but not ('25', 3). The caller binds one value for
// each key part, sort value first.
QString RowSelection::after() const {
    return m_kind == Kind::All ? QStringLiteral("c.Id > ?")
                               : QStringLiteral("(o.k, o.id) > (?, ?)");
}

QString RowSelection::before() const {
    return m_kind == Kind::All ? QStringLiteral("c.Id < ?")
                               : QStringLiteral("(o.k, o.id) < (?, ?)");
}

QString RowSelection::column(const QString& name) const {
    return QStringLiteral("c.") + m_db.quoted(checkedColumn(name));
}

// max() over an empty table gives one row holding NULL, which toLongLong() reads as 0.
qint64 RowSelection::lastKey() const {
    QSqlQuery query = m_db.exec(QStringLiteral("SELECT max(Id) FROM %1").arg(m_db.quoted(m_table)));
    return query.next() ? query.value(0).toLongLong() : 0;
}

// With lastKey 100 and new rows 101 to 105 of which two pass the filter, this returns {2, 105}.
// The second number moves past the rows that did not match, so the next call does not look at them
// again.
std::pair<int, qint64> RowSelection::takeInRowsAfter(qint64 lastKey) {
    qint64 newLast = lastKey;
    int added = 0;
    {
        // The block ends this query before the INSERT below runs on the same connection.
        QSqlQuery query = m_db.exec(QStringLiteral("SELECT count(*), max(Id) FROM %1 WHERE Id > ?")
                                        .arg(m_db.quoted(m_table)),
                                    {lastKey});
        if (!query.next() || query.value(0).toInt() <= 0) return {0, lastKey};
        added = query.value(0).toInt();
        newLast = query.value(1).toLongLong();
    }
    if (m_kind == Kind::All) return {added, newLast};
    // The upper bound holds the insert to the rows just measured; one recorded in between has a
    // key above newLast and is left for the next call. The bounds come first in the text, so their
    // values are bound ahead of m_values.
    QString condition = QStringLiteral("c.Id > ? AND c.Id <= ?");
    if (!m_condition.isEmpty()) condition += QStringLiteral(" AND ") + m_condition;
    QSqlQuery insert = m_db.exec(
        QStringLiteral("INSERT INTO %1 (k, id) SELECT %2, c.Id FROM %3 c "
                       "WHERE %4 ORDER BY c.Id")
            .arg(m_db.keyTable(m_temporary), m_sortExpression, m_db.quoted(m_table), condition),
        QVariantList{lastKey, newLast} + m_values);
    return {insert.numRowsAffected(), newLast};
}

void RowSelection::forget(qint64 key) {
    // Without a key table there is nothing to remove: the statements read the recorded table
    // itself.
    if (m_kind == Kind::All) return;
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(m_db.keyTable(m_temporary)), {key});
}

int RowSelection::count() const {
    const QString sql =
        m_kind == Kind::All
            ? QStringLiteral("SELECT count(*) FROM %1").arg(m_db.quoted(m_table))
            : QStringLiteral("SELECT count(*) FROM %1").arg(m_db.keyTable(m_temporary));
    QSqlQuery query = m_db.exec(sql);
    return query.next() ? query.value(0).toInt() : 0;
}

// Replaces any earlier limits; two invalid dates lift them. Both ends are included, and the dates
// are bound as yyyy-MM-dd, whose text order is date order.
void RowSelection::limitDates(const QDate& from, const QDate& to) {
    QStringList limits;
    m_rangeValues.clear();
    const QString date = column(QStringLiteral("Fecha"));
    if (from.isValid()) {
        limits << date + QStringLiteral(" >= ?");
        m_rangeValues << from.toString(Qt::ISODate);
    }
    if (to.isValid()) {
        limits << date + QStringLiteral(" <= ?");
        m_rangeValues << to.toString(Qt::ISODate);
    }
    m_range = limits.join(QStringLiteral(" AND "));
}

QString RowSelection::fullPassSql(const QStringList& columns) const {
    QStringList selected;
    for (const QString& c : columns)
        selected << column(c);
    QString sql = QStringLiteral("SELECT %1 FROM %2 c")
                      .arg(selected.join(QLatin1Char(',')), m_db.quoted(m_table));
    QStringList conditions;
    // The filter goes before the dates because fullPassValues() joins m_values and m_rangeValues
    // in that order, and placeholders are matched by position.
    if (!m_condition.isEmpty()) conditions << m_condition;
    if (!m_range.isEmpty()) conditions << m_range;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Sorts by the same expression and tie-break as the key table, so the pass gives the rows in
    // the grid's order.
    if (m_kind == Kind::Ordered)
        return sql + QStringLiteral(" ORDER BY ") + m_sortExpression + QStringLiteral(", c.Id");
    return sql + QStringLiteral(" ORDER BY c.Id");
}
