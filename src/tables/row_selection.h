#pragma once
// RowSelection: which rows of a recorded table a grid shows and in what
// order: every row by key, the rows whose column holds a value, or every row
// ordered by a column. It writes the statements that read them, for paging a
// screenful at a time (PagedTableModel) and for one pass over all of them
// (an export).
//
// A filter or an order is kept as a temporary table of (sort value, Id) with
// an index, built once with one pass over the table: then every screenful is
// an indexed range however large the table, and a new recorded row is one
// insert. The temporary table lives in the connection's temp store (a file),
// so memory stays flat; it goes with the selection or the connection.
//
// Names reach SQL only as quoted identifiers taken from the table's own
// column list; values only as bound parameters.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

class TDatabase;

class RowSelection {
public:
    enum class Kind { All, Filtered, Ordered };

    RowSelection(TDatabase& db, QString table);
    ~RowSelection();
    RowSelection(const RowSelection&) = delete;
    RowSelection& operator=(const RowSelection&) = delete;

    // Only the rows whose column holds the shown text value (a date as
    // dd/mm/yyyy, the key as a whole number). Throws TDatabaseError.
    void filter(const QString& column, const QString& value);
    // Every row, ascending by column (readings as numbers, other columns as
    // their text), ties by key. Throws TDatabaseError.
    void order(const QString& column);
    // Every row by key again.
    void clear();
    // Forgets the temporary table without touching the connection (it is
    // closing and takes the table along).
    void abandon();

    Kind kind() const { return m_kind; }
    QString table() const { return m_table; }
    // The table's columns, in its own order.
    QStringList tableColumns() const { return m_tableColumns; }
    // The column of the table named so (in any letter case). Throws
    // TDatabaseError when there is none.
    QString checkedColumn(const QString& column) const;

    // ---- paging: "SELECT <keys>, <columns> FROM <from> [WHERE <after>|<before>]
    //      ORDER BY <order> LIMIT .." ----
    QString from() const;
    // The key columns read before the shown ones: 1 ("Id") or 2 (sort value, Id).
    int keyParts() const { return m_kind == Kind::All ? 1 : 2; }
    QString keySelect() const;
    // A whole statement reading the keys and columns of a block counted from
    // either end: its placeholders are the block's size and the rows skipped.
    QString offsetSelect(const QString& columns, bool descending) const;
    QString orderBy(bool descending) const;
    // A condition "past" / "before" the key values bound after it.
    QString after() const;
    QString before() const;
    // A shown column of the table, as it is selected in these statements.
    QString column(const QString& name) const;

    // The rows recorded past the table's key lastKey: adds the selected ones
    // to the temporary table. Returns how many were selected and the table's
    // last key now. Throws TDatabaseError.
    std::pair<int, qint64> takeInRowsAfter(qint64 lastKey);
    // The table's last key (0 when empty).
    qint64 lastKey() const;
    // A row deleted from the table leaves the selection too.
    void forget(qint64 key);
    // Rows selected in all.
    int count() const;

    // Limits one pass (not the paging) to the rows dated from .. to, either
    // end open when invalid.
    void limitDates(const QDate& from, const QDate& to);
    // One pass over every selected row in order: the statement and its values.
    QString fullPassSql(const QStringList& columns) const;
    QVariantList fullPassValues() const { return m_values + m_rangeValues; }

private:
    void build(const QString& sortExpression, const QString& condition, const QVariantList& values);
    void dropTemporary();

    TDatabase& m_db;
    QString m_table;
    QStringList m_tableColumns;
    Kind m_kind = Kind::All;
    QString m_temporary;      // name of the temporary table, when there is one
    QString m_sortExpression; // of the ordered column, or "0"
    QString m_condition;      // of the filter, or empty
    QVariantList m_values;    // bound to m_condition
    QString m_range;          // the date limits of one pass
    QVariantList m_rangeValues;
};
