/*
 * Serves a grid from a table too large to load: data() and keyAt() turn a row number into a block
 * number and an offset, and block() answers from its cache or runs a query through fetchBlock().
 * Blocks are cached by position, so a change that moves rows has to drop the stale ones and adjust
 * m_count between the matching begin and end signals. RowSelection supplies the SQL for the
 * current filter and order. Edits and deletes go to the database first; the cached rows and the
 * views follow.
 */
#include "tables/paged_table_model.h"

#include "storage/database.h"
#include "tables/cell_rules.h"
#include "tables/row_selection.h"

#include <QLoggingCategory>
#include <QSqlQuery>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTableModel, "movira.tables", QtWarningMsg)

PagedTableModel::PagedTableModel(TDatabase& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db) {}

// Defaulted here and not in the header, where RowSelection is only declared: unique_ptr needs the
// complete type to delete it.
PagedTableModel::~PagedTableModel() = default;

// The selection, table name and columns are stored last, once the lookups that can throw are done,
// so a failure leaves attached() false. Column titles go by position and are not reset here.
void PagedTableModel::setTable(const QString& table, const QStringList& columns) {
    beginResetModel();
    m_selection.reset();
    m_table.clear();
    m_columns.clear();
    m_blocks.clear();
    m_count = 0;
    m_lastKey = 0;
    try {
        auto selection = std::make_unique<RowSelection>(m_db, table);
        QStringList shown;
        if (columns.isEmpty()) {
            shown = selection->tableColumns();
        } else {
            for (const QString& c : columns)
                shown << selection->checkedColumn(c);
        }
        m_lastKey = selection->lastKey();
        m_count = selection->count();
        m_queries += 2;
        m_selection = std::move(selection);
        m_table = table;
        m_columns = shown;
    } catch (...) {
        m_count = 0;
        m_lastKey = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

// A change of the rows shown: the grid starts over, on every row when the
// change failed.
template <class Change> void PagedTableModel::changeSelection(Change change) {
    if (!attached()) return;
    beginResetModel();
    m_blocks.clear();
    try {
        change(*m_selection);
        m_count = m_selection->count();
    } catch (...) {
        // Falls back to the unfiltered rows, or to an empty grid if those cannot be counted. The
        // inner handler has ended by the throw below, so the caller gets the failure of the
        // change, not of the recount.
        m_selection->clear();
        try {
            m_count = m_selection->count();
        } catch (...) {
            m_count = 0;
        }
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedTableModel::setFilter(const QString& column, const QString& value) {
    changeSelection([&](RowSelection& s) { s.filter(column, value); });
}

void PagedTableModel::setOrder(const QString& column) {
    changeSelection([&](RowSelection& s) { s.order(column); });
}

void PagedTableModel::clearSelection() {
    changeSelection([](RowSelection& s) { s.clear(); });
}

void PagedTableModel::reload() {
    if (!attached()) return;
    beginResetModel();
    m_blocks.clear();
    try {
        // A deleted table leaves nothing to filter or order.
        m_selection->clear();
        m_lastKey = m_selection->lastKey();
        m_count = m_selection->count();
    } catch (...) {
        m_count = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedTableModel::detach() {
    beginResetModel();
    if (m_selection) m_selection->abandon();
    m_selection.reset();
    m_table.clear();
    m_blocks.clear();
    m_count = 0;
    m_lastKey = 0;
    endResetModel();
}

void PagedTableModel::refresh() {
    if (!attached()) return;
    // Counted first, told to the views after: a failed count changes nothing.
    const auto [added, lastKey] = m_selection->takeInRowsAfter(m_lastKey);
    ++m_queries;
    m_lastKey = lastKey;
    if (added <= 0) return;
    const int before = m_count;
    if (m_selection->kind() == RowSelection::Kind::Ordered) {
        // New rows may fall anywhere in the order.
        beginResetModel();
        m_blocks.clear();
        m_count = before + added;
        endResetModel();
        return;
    }
    // The last block was partial: it is fetched again when next shown.
    m_blocks.erase(before / BlockRows);
    // With 300 rows shown and 50 added, block 1 held rows 256 to 299 and is dropped, block 0
    // stays, and the views hear of rows 300 to 349, both ends included.
    beginInsertRows({}, before, before + added - 1);
    m_count = before + added;
    endInsertRows();
}

void PagedTableModel::setColumnTitle(int column, const QString& title) {
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Row 300 is offset 44 in block 1. Besides a row out of range, -1 covers a failed fetch and a
// block with fewer rows than m_count promised.
qint64 PagedTableModel::keyAt(int row) const {
    if (row < 0 || row >= m_count) return -1;
    const Block* b = block(row / BlockRows);
    const auto i = static_cast<std::size_t>(row % BlockRows);
    return b && i < b->keys.size() ? b->keys[i] : -1;
}

int PagedTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

int PagedTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Both roles return the shown text, so an editor opens with what the cell displays and setData()
// converts it back through CellRules::stored().
QVariant PagedTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const Block* b = block(index.row() / BlockRows);
    const auto i = static_cast<std::size_t>(index.row() % BlockRows);
    if (!b || i >= b->rows.size()) return {};
    const QVariant& v = b->rows[i].at(index.column());
    if (v.isNull()) return {};
    return CellRules::shown(m_columns.at(index.column()), v.toString());
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return {};
    if (const auto t = m_titles.find(section); t != m_titles.end()) return t->second;
    return section < m_columns.size() ? m_columns.at(section) : QVariant();
}

Qt::ItemFlags PagedTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly && index.isValid() && !CellRules::isKey(m_columns.at(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

bool PagedTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || m_readOnly) return false;
    const QString column = m_columns.at(index.column());
    const QString text = value.toString();
    if (const QString why = CellRules::refusal(column, text); !why.isEmpty()) {
        emit editRefused(why);
        return false;
    }
    const qint64 key = keyAt(index.row());
    if (key < 0) return false;
    const QString stored = CellRules::stored(column, text);
    // Read before the cached cell is overwritten below, as cellEdited reports the old text.
    const QString before = data(index, Qt::EditRole).toString();
    try {
        m_db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE Id = ?")
                      .arg(m_db.quoted(m_table), m_db.quoted(column)),
                  {stored, key});
    } catch (const TDatabaseError& e) {
        emit editRefused(e.text());
        return false;
    }
    // The cached cell takes the stored form, not the typed text, because data() passes it through
    // CellRules::shown() again. Patching it saves fetching the block anew.
    if (auto b = m_blocks.find(index.row() / BlockRows); b != m_blocks.end()) {
        const auto i = static_cast<std::size_t>(index.row() % BlockRows);
        if (i < b->second.rows.size()) b->second.rows[i][index.column()] = stored;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit cellEdited(key, column, before, stored);
    return true;
}

bool PagedTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || m_readOnly || row < 0 || count <= 0 || row + count > m_count)
        return false;
    // Keys and texts are gathered before the first delete: rowRemoved needs the texts afterwards,
    // and an unreadable row ends the call with the table untouched.
    QVariantList keys;
    QList<QStringList> texts;
    for (int r = row; r < row + count; ++r) {
        const qint64 key = keyAt(r);
        if (key < 0) return false;
        keys << key;
        QStringList rowTexts;
        for (int c = 0; c < columnCount(); ++c)
            rowTexts << data(index(r, c), Qt::DisplayRole).toString();
        texts << rowTexts;
    }
    try {
        const QString table = m_db.quoted(m_table);
        for (const QVariant& key : keys) {
            m_db.exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(table), {key});
            m_selection->forget(key.toLongLong());
        }
    } catch (const TDatabaseError& e) {
        emit editRefused(e.text());
        // Earlier rows of the range may already be deleted, so the cached positions no longer hold
        // and the rows are counted again.
        reload();
        return false;
    }
    beginRemoveRows({}, row, row + count - 1);
    m_count -= count;
    // Every block from the first removed row on has moved.
    m_blocks.erase(m_blocks.lower_bound(row / BlockRows), m_blocks.end());
    endRemoveRows();
    for (qsizetype i = 0; i < keys.size(); ++i)
        emit rowRemoved(keys.at(i).toLongLong(), texts.at(i));
    return true;
}

// ---- fetching ----

QString PagedTableModel::selectList() const {
    QStringList selected;
    for (const QString& c : m_columns)
        selected << m_selection->column(c);
    return selected.join(QLatin1Char(','));
}

// The key values that continue from the first or last row of a block.
QVariantList PagedTableModel::keyValues(const Block& b, bool last) const {
    // The caller makes sure the block has rows. The sort value goes before the key, the order in
    // which the statement's placeholders take them.
    const std::size_t i = last ? b.keys.size() - 1 : 0;
    if (m_selection->keyParts() == 1) return {b.keys[i]};
    return {b.sorts[i], b.keys[i]};
}

// The pointer stays valid until the block is evicted or erased, as map entries do not move.
// Fetching another block may evict this one, so don't keep it across a second call. A failed fetch
// is not cached; the next paint tries again.
const PagedTableModel::Block* PagedTableModel::block(int index) const {
    if (!attached()) return nullptr;
    auto found = m_blocks.find(index);
    if (found == m_blocks.end()) {
        Block fetched;
        try {
            fetched = fetchBlock(index);
        } catch (const TDatabaseError& e) {
            // A grid paints from here; a failure shows as empty cells.
            qCWarning(lcTableModel) << "reading" << m_table << "failed:" << e.text();
            return nullptr;
        }
        // After the fetch, since fetchBlock() may continue from the very neighbour that is
        // evicted, and before the insert, so the new block with its zero stamp cannot be the
        // oldest.
        evictOldBlock();
        found = m_blocks.emplace(index, std::move(fetched)).first;
    }
    found->second.used = ++m_clock;
    return &found->second;
}

void PagedTableModel::evictOldBlock() const {
    // At 64 blocks one goes and the caller adds one, so at most 64 * 256 = 16384 rows are held.
    // The lowest clock stamp marks the block used longest ago.
    if (static_cast<int>(m_blocks.size()) < MaxBlocks) return;
    auto oldest =
        std::min_element(m_blocks.begin(), m_blocks.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
    m_blocks.erase(oldest);
}

// Rows [index * BlockRows, ...) in the selection's order: from a cached
// neighbour's key when there is one (an indexed range), else counted from the
// nearer end.
PagedTableModel::Block PagedTableModel::fetchBlock(int index) const {
    const int first = index * BlockRows;
    // With 600 rows, block 2 starts at 512 and has 88; block 3 would have a negative number and
    // comes back empty.
    const int rows = std::min(BlockRows, m_count - first);
    Block b;
    if (rows <= 0) return b;
    const RowSelection& sel = *m_selection;
    const QString head =
        QStringLiteral("SELECT %1, %2 FROM %3 ").arg(sel.keySelect(), selectList(), sel.from());
    QString sql;
    QVariantList args;
    bool descending = false;
    const auto before = m_blocks.find(index - 1);
    const auto after = m_blocks.find(index + 1);
    if (before != m_blocks.end() && !before->second.keys.empty()) {
        sql = head +
              QStringLiteral("WHERE %1 ORDER BY %2 LIMIT ?").arg(sel.after(), sel.orderBy(false));
        args = keyValues(before->second, true);
        args << rows;
    } else if (after != m_blocks.end() && !after->second.keys.empty()) {
        // Read backwards from the block below: descending order with the limit takes the rows next
        // to it, not the first ones of the table. They are reversed at the end.
        sql = head +
              QStringLiteral("WHERE %1 ORDER BY %2 LIMIT ?").arg(sel.before(), sel.orderBy(true));
        args = keyValues(after->second, false);
        args << rows;
        descending = true;
    } else if (m_count - (first + rows) < first) {
        // Of 1000 rows, block 2 starts at 512 and leaves 232 behind it, so it is counted from the
        // end, skipping 232. Block 1 has 488 behind it against 256 before, and is counted from the
        // start.
        sql = sel.offsetSelect(selectList(), true);
        args = {rows, m_count - (first + rows)};
        descending = true;
    } else {
        sql = sel.offsetSelect(selectList(), false);
        args = {rows, first};
    }
    QSqlQuery q = m_db.exec(sql, args);
    ++m_queries;
    const int keys = sel.keyParts();
    const int columns = static_cast<int>(m_columns.size());
    b.keys.reserve(static_cast<std::size_t>(rows));
    b.rows.reserve(static_cast<std::size_t>(rows));
    while (q.next()) {
        // The key columns come first: one part puts the key at 0 and the cells from 1, two parts
        // put the sort value at 0, the key at 1 and the cells from 2.
        if (keys == 2) b.sorts.push_back(q.value(0));
        b.keys.push_back(q.value(keys - 1).toLongLong());
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(keys + c);
        b.rows.push_back(std::move(row));
    }
    if (descending) {
        std::reverse(b.keys.begin(), b.keys.end());
        std::reverse(b.sorts.begin(), b.sorts.end());
        std::reverse(b.rows.begin(), b.rows.end());
    }
    return b;
}
