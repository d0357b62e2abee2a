/*
 * Serves the journal's events to a grid from a small cache of blocks. setFilter() counts the
 * matching events and empties the cache; data() then asks eventAt() for a row, and block() finds
 * or reads the 200 rows around it. m_blocks and m_order hold the same keys and must change
 * together. m_attached is true only between a successful setFilter() and the next detach() or
 * failed count, and takeEvent() ignores events outside that time.
 */
#include "tables/widgets/event_table_model.h"

#include "storage/database.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace {

// An unknown code and the System family both give an invalid colour, which data() turns into no
// brush, leaving the view's own text colour.
QColor familyColour(const QString& code) {
    const std::optional<EventKind> kind = eventKindFromCode(code);
    if (!kind) return {};
    switch (eventFamily(*kind)) {
    case EventFamily::Alarm:
        return QColor(0xC0, 0x00, 0x00); // red
    case EventFamily::Communication:
        return QColor(0x80, 0x00, 0x00); // maroon
    case EventFamily::OperatorChange:
        return QColor(0x00, 0x00, 0xC0); // blue
    case EventFamily::System:
        break;
    }
    return {};
}

QString cellText(const StoredEvent& e, int column) {
    switch (column) {
    case EventTableModel::Date:
        // The moment is cut by position: "2024-03-05 14:20:10" gives its first 10 characters as
        // the date and those from 11 on as the time, skipping the separator.
        return TDatabase::dateFromIso(e.moment.left(10));
    case EventTableModel::Time:
        return e.moment.mid(11);
    case EventTableModel::Instrument:
        return e.instrument > 0 ? QString::number(e.instrument) : QStringLiteral("-");
    case EventTableModel::Kind:
        return eventKindLabel(e.kind);
    case EventTableModel::Level:
        return accessLevelLabel(e.level);
    case EventTableModel::Text:
        return e.text;
    case EventTableModel::Before:
        return e.before;
    case EventTableModel::After:
        return e.after;
    default:
        return {};
    }
}

} // namespace

EventTableModel::EventTableModel(TDatabase& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db) {}

// The old rows go before the count is tried, so a failure leaves an empty, unattached model.
// endResetModel() must run on both ways out, or the views would stay in the middle of a reset.
void EventTableModel::setFilter(const EventFilter& filter) {
    beginResetModel();
    m_filter = filter;
    m_blocks.clear();
    m_order.clear();
    m_count = 0;
    m_attached = false;
    try {
        m_count = EventJournal::count(m_db, m_filter);
        m_attached = true;
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void EventTableModel::detach() {
    beginResetModel();
    m_blocks.clear();
    m_order.clear();
    m_count = 0;
    m_attached = false;
    endResetModel();
}

// Tests one event in memory against the filter the journal applies when reading. Both dates are
// included, an invalid one leaves its end open, and a negative instrument or an empty kind matches
// any event.
bool EventTableModel::passes(const StoredEvent& e) const {
    const QDate day = QDate::fromString(e.moment.left(10), Qt::ISODate);
    if (m_filter.from.isValid() && day < m_filter.from) return false;
    if (m_filter.to.isValid() && day > m_filter.to) return false;
    if (m_filter.instrument >= 0 && e.instrument != m_filter.instrument) return false;
    return m_filter.kind.isEmpty() || e.kind == m_filter.kind;
}

void EventTableModel::takeEvent(const StoredEvent& event) {
    if (!m_attached || !passes(event)) return;
    // The new event becomes row 0. The count and the cache change between begin and end, so views
    // asking afterwards read the shifted rows.
    beginInsertRows({}, 0, 0);
    ++m_count;
    m_blocks.clear();
    m_order.clear();
    endInsertRows();
}

// Keeps at most 32 blocks of 200 rows, 6400 events. The pointer holds only until the block is
// evicted or the cache cleared, so eventAt() hands out a copy.
const std::vector<StoredEvent>* EventTableModel::block(int index) const {
    const int first = index * BlockRows;
    auto found = m_blocks.find(first);
    if (found == m_blocks.end()) {
        std::vector<StoredEvent> rows;
        try {
            rows = EventJournal::read(m_db, m_filter, first, BlockRows);
        } catch (...) {
            // Nothing is cached on a failure, so the next request for these rows tries the read
            // again.
            return nullptr; // the grid shows empty cells; the window says why on refresh
        }
        // Room is made only after the read has succeeded, so a failed one costs no cached block.
        if (int(m_blocks.size()) >= MaxBlocks) {
            m_blocks.erase(m_order.front());
            m_order.erase(m_order.begin());
        }
        found = m_blocks.emplace(first, std::move(rows)).first;
    }
    // Moves the block to the end as the most recently used, whether it was found or just read.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), first), m_order.end());
    m_order.push_back(first);
    return &found->second;
}

StoredEvent EventTableModel::eventAt(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    // Row 450 is entry 50 of block 2, which starts at row 400. The size is checked because a read
    // may bring fewer rows than the count promised.
    const std::vector<StoredEvent>* rows = block(row / BlockRows);
    const auto at = std::size_t(row % BlockRows);
    return rows && at < rows->size() ? (*rows)[at] : StoredEvent{};
}

int EventTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(std::min<qint64>(m_count, std::numeric_limits<int>::max()));
}

int EventTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Other roles are turned away before eventAt(), which may have to read the database.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
        return {};
    const StoredEvent e = eventAt(index.row());
    if (role == Qt::ForegroundRole) {
        const QColor c = familyColour(e.kind);
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    if (role == Qt::ToolTipRole) return index.column() == Text ? e.text : QVariant();
    return cellText(e, index.column());
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList titles{QStringLiteral("Fecha"),  QStringLiteral("Hora"),
                                    QStringLiteral("Instrumento"), QStringLiteral("Tipo"),
                                    QStringLiteral("Nivel"),  QStringLiteral("Evento"),
                                    QStringLiteral("Antes"),  QStringLiteral("Después")};
    return titles.value(section);
}
