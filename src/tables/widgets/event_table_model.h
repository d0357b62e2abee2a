#pragma once
// EventTableModel: the journal's events in the "Eventos" grid, newest first,
// read a block at a time as the grid shows them, so a journal of millions
// opens as fast as one of ten and memory stays flat. New events come in at
// the top as the journal stores them (takeEvent).

#include "storage/event_journal.h"

#include <QAbstractTableModel>

#include <map>
#include <vector>

class TDatabase;

class EventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int BlockRows = 200;
    static constexpr int MaxBlocks = 32;
    enum Column { Date, Time, Instrument, Kind, Level, Text, Before, After, ColumnCount };

    explicit EventTableModel(TDatabase& db, QObject* parent = nullptr);

    // Shows the events that pass filter. Throws TDatabaseError; the model
    // is then empty.
    void setFilter(const EventFilter& filter);
    const EventFilter& filter() const { return m_filter; }
    // An event the journal just stored: shown at the top when it passes the filter.
    void takeEvent(const StoredEvent& event);
    // Forgets every row: the database is closing.
    void detach();
    // The event at row, read when needed; an empty one when it cannot be.
    StoredEvent eventAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int cachedBlocks() const { return int(m_blocks.size()); }

private:
    bool passes(const StoredEvent& event) const;
    const std::vector<StoredEvent>* block(int index) const;

    TDatabase& m_db;
    EventFilter m_filter;
    qint64 m_count = 0;
    bool m_attached = false;
    // Blocks by their first row; an arriving event moves every row down one,
    // so the blocks are read again then (the first one is a single indexed read).
    mutable std::map<int, std::vector<StoredEvent>> m_blocks;
    mutable std::vector<int> m_order; // least recently used first
};
