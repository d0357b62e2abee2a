#include "tables/paged_table_model.h"

#include "storage/database.h"
#include "tables/cell_rules.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <tuple>

Q_LOGGING_CATEGORY(lcTableModel, "movira.tables", QtWarningMsg)

PagedTableModel::PagedTableModel(TDatabase& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db) {}

void PagedTableModel::setTable(const QString& table) {
    beginResetModel();
    m_table.clear();
    m_columns.clear();
    m_blocks.clear();
    m_count = 0;
    m_lastKey = 0;
    try {
        if (!m_db.isOpen())
            throw TDatabaseError(QStringLiteral("No hay una base de datos abierta"));
        const QSqlRecord record = m_db.database().record(table);
        if (record.isEmpty())
            throw TDatabaseError(
                QStringLiteral("La tabla %1 no existe en la base de datos").arg(table));
        QStringList columns;
        for (int i = 0; i < record.count(); ++i)
            columns << record.fieldName(i);
        m_table = table;
        m_columns = columns;
        count();
    } catch (...) {
        m_table.clear();
        m_columns.clear();
        m_count = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedTableModel::reload() {
    if (!attached()) return;
    beginResetModel();
    m_blocks.clear();
    m_count = 0;
    m_lastKey = 0;
    try {
        count();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void PagedTableModel::detach() {
    beginResetModel();
    m_table.clear();
    m_blocks.clear();
    m_count = 0;
    m_lastKey = 0;
    endResetModel();
}

int PagedTableModel::keyColumn() const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (CellRules::isKey(m_columns.at(i))) return i;
    }
    return -1;
}

// The number of rows past key and the last key: one indexed query. With key 0
// that is the whole table, counted once when the table is first shown.
std::pair<int, qint64> PagedTableModel::countAfter(qint64 key) const {
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT count(*), max(Id) FROM %1 WHERE Id > ?")
                                .arg(TDatabase::quotedIdentifier(m_table)),
                            {key});
    ++m_queries;
    if (!q.next() || q.value(0).toInt() <= 0) return {0, key};
    return {q.value(0).toInt(), q.value(1).toLongLong()};
}

void PagedTableModel::count() {
    std::tie(m_count, m_lastKey) = countAfter(0);
}

void PagedTableModel::refresh() {
    if (!attached()) return;
    // Counted first, told to the views after: a failed count changes nothing.
    const auto [added, lastKey] = countAfter(m_lastKey);
    if (added <= 0) return;
    const int before = m_count;
    m_lastKey = lastKey;
    // The last block was partial: it is fetched again when next shown.
    m_blocks.erase(before / BlockRows);
    beginInsertRows({}, before, before + added - 1);
    m_count = before + added;
    endInsertRows();
}

void PagedTableModel::setColumnTitle(int column, const QString& title) {
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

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
    try {
        m_db.exec(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE Id = ?")
                .arg(TDatabase::quotedIdentifier(m_table), TDatabase::quotedIdentifier(column)),
            {stored, key});
    } catch (const TDatabaseError& e) {
        emit editRefused(e.text());
        return false;
    }
    if (auto b = m_blocks.find(index.row() / BlockRows); b != m_blocks.end()) {
        const auto i = static_cast<std::size_t>(index.row() % BlockRows);
        if (i < b->second.rows.size()) b->second.rows[i][index.column()] = stored;
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool PagedTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || m_readOnly || row < 0 || count <= 0 || row + count > m_count)
        return false;
    QVariantList keys;
    for (int r = row; r < row + count; ++r) {
        const qint64 key = keyAt(r);
        if (key < 0) return false;
        keys << key;
    }
    try {
        const QString table = TDatabase::quotedIdentifier(m_table);
        for (const QVariant& key : keys)
            m_db.exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(table), {key});
    } catch (const TDatabaseError& e) {
        emit editRefused(e.text());
        reload();
        return false;
    }
    beginRemoveRows({}, row, row + count - 1);
    m_count -= count;
    // Every block from the first removed row on has moved.
    m_blocks.erase(m_blocks.lower_bound(row / BlockRows), m_blocks.end());
    endRemoveRows();
    return true;
}

// ---- fetching ----

QString PagedTableModel::selectList() const {
    QStringList quoted;
    for (const QString& c : m_columns)
        quoted << TDatabase::quotedIdentifier(c);
    return quoted.join(QLatin1Char(','));
}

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
        evictOldBlock();
        found = m_blocks.emplace(index, std::move(fetched)).first;
    }
    found->second.used = ++m_clock;
    return &found->second;
}

void PagedTableModel::evictOldBlock() const {
    if (static_cast<int>(m_blocks.size()) < MaxBlocks) return;
    auto oldest =
        std::min_element(m_blocks.begin(), m_blocks.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
    m_blocks.erase(oldest);
}

// Rows [index * BlockRows, ...) by key: from a cached neighbour's key when
// there is one (an indexed range), else counted from the nearer end.
PagedTableModel::Block PagedTableModel::fetchBlock(int index) const {
    const int first = index * BlockRows;
    const int rows = std::min(BlockRows, m_count - first);
    Block b;
    if (rows <= 0) return b;
    const QString head = QStringLiteral("SELECT %1 FROM %2 ")
                             .arg(selectList(), TDatabase::quotedIdentifier(m_table));
    QString sql;
    QVariantList args;
    bool descending = false;
    const auto before = m_blocks.find(index - 1);
    const auto after = m_blocks.find(index + 1);
    if (before != m_blocks.end() && !before->second.keys.empty()) {
        sql = head + QStringLiteral("WHERE Id > ? ORDER BY Id LIMIT ?");
        args = {before->second.keys.back(), rows};
    } else if (after != m_blocks.end() && !after->second.keys.empty()) {
        sql = head + QStringLiteral("WHERE Id < ? ORDER BY Id DESC LIMIT ?");
        args = {after->second.keys.front(), rows};
        descending = true;
    } else if (m_count - (first + rows) < first) {
        sql = head + QStringLiteral("ORDER BY Id DESC LIMIT ? OFFSET ?");
        args = {rows, m_count - (first + rows)};
        descending = true;
    } else {
        sql = head + QStringLiteral("ORDER BY Id LIMIT ? OFFSET ?");
        args = {rows, first};
    }
    QSqlQuery q = m_db.exec(sql, args);
    ++m_queries;
    const int key = keyColumn();
    const int columns = static_cast<int>(m_columns.size());
    b.keys.reserve(static_cast<std::size_t>(rows));
    b.rows.reserve(static_cast<std::size_t>(rows));
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        b.keys.push_back(key >= 0 ? row.at(key).toLongLong() : -1);
        b.rows.push_back(std::move(row));
    }
    if (descending) {
        std::reverse(b.keys.begin(), b.keys.end());
        std::reverse(b.rows.begin(), b.rows.end());
    }
    return b;
}
