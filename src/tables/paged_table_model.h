#pragma once
// PagedTableModel: the grid model over one recorded table, in key order
// ("Id"), that fetches only the rows on screen. A recording grows to millions
// of rows; reaching the last one must cost one indexed query, not a read of
// everything before it. Rows are fetched in blocks of BlockRows, found from a
// neighbouring block's key when one is cached (an indexed range scan) and by
// counting from the nearer end otherwise; at most MaxBlocks stay cached, so
// memory does not grow with the table.
//
// A filter or an order (RowSelection) pages the same way over an indexed
// temporary table of the selected keys.
//
// The recorder only appends, so refresh() asks for the rows past the last key
// seen. Edits (when the grid is not read-only) go straight to the table, one
// statement each, after CellRules accepted the text.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class RowSelection;
class TDatabase;

class PagedTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockRows = 256;
    static constexpr int MaxBlocks = 64;

    explicit PagedTableModel(TDatabase& db, QObject* parent = nullptr);
    ~PagedTableModel() override;

    // Shows table: the columns named (every column, in the table's own order,
    // when none are), every row by key. Throws TDatabaseError (no database
    // open, no such table or column); the model is then empty.
    void setTable(const QString& table, const QStringList& columns = {});
    // Only the rows whose column holds the shown text value; every row
    // ordered by column; every row by key again. Throw TDatabaseError and
    // then show every row.
    void setFilter(const QString& column, const QString& value);
    void setOrder(const QString& column);
    void clearSelection();
    // The rows shown, for one pass over them (an export).
    const RowSelection* selection() const { return m_selection.get(); }
    QString table() const { return m_table; }
    // Forgets what it knows and counts the table again (after a delete).
    void reload();
    // Takes in the rows stored since the last look. Throws TDatabaseError.
    void refresh();
    // Drops the table and every cached row: the connection is going away.
    void detach();
    bool attached() const { return !m_table.isEmpty(); }

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    // A title shown in place of the column's name.
    void setColumnTitle(int column, const QString& title);
    QStringList columnNames() const { return m_columns; }
    // The key of row, or -1 when it cannot be read.
    qint64 keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Statements run so far (fetches and counts): for tests and benchmarks
    // that check the model reads a screenful, not the table.
    int queriesRun() const { return m_queries; }
    int cachedBlocks() const { return static_cast<int>(m_blocks.size()); }

signals:
    // A cell or row change was refused or failed; the text says why.
    void editRefused(const QString& text);
    // A cell of row key was changed by the user (for the journal).
    void cellEdited(qint64 key, const QString& column, const QString& before,
                    const QString& after);
    // Rows the user deleted, by key, each with its texts in column order.
    void rowRemoved(qint64 key, const QStringList& texts);

private:
    struct Block {
        std::vector<qint64> keys;    // the table's key of each row
        std::vector<QVariant> sorts; // the sort value of each row, when ordered or filtered
        std::vector<QVariantList> rows;
        quint64 used = 0;
    };
    template <class Change> void changeSelection(Change change);

    const Block* block(int index) const;
    Block fetchBlock(int index) const;
    void evictOldBlock() const;
    QString selectList() const;
    QVariantList keyValues(const Block& b, bool last) const;

    TDatabase& m_db;
    QString m_table;
    std::unique_ptr<RowSelection> m_selection;
    QStringList m_columns;
    std::map<int, QString> m_titles;
    bool m_readOnly = true;
    int m_count = 0;
    qint64 m_lastKey = 0;
    mutable std::map<int, Block> m_blocks;
    mutable quint64 m_clock = 0;
    mutable int m_queries = 0;
};
