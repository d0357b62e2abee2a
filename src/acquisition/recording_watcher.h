#pragma once
// RecordingWatcher: follows a recording that another program (movira-recorder)
// writes into the file this program opened for watching. A few times a second
// it asks SQLite whether the file changed (PRAGMA data_version: a look at the
// file's header, no table read); only then it reads the rows stored since the
// last look and hands them on as the recorder's own signals, so the table,
// chart and journal windows follow them as they follow a recording of this
// program.
//
// A watcher never holds the file between two looks: every statement is read
// to its end, and each look reads at most MaxRowsPerLook rows of a table, so
// the recorder's commits are never held back for long and the GUI never waits
// long either. The timer's looks do not wait for a busy file at all (a commit
// in progress, or the recorder's commit waiting for another reader): such a
// look is simply made again at the next tick.

#include "instruments/stored_reading.h"
#include "storage/event_chain.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <vector>

class TDatabase;

class RecordingWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 250;
    static constexpr int MaxRowsPerLook = 500;
    static constexpr int Tables = 20;

    explicit RecordingWatcher(TDatabase& db, QObject* parent = nullptr);

    // From the rows stored now on: every table's last row is taken as seen.
    // Throws TDatabaseError.
    void start();
    void stop();
    bool active() const { return m_timer.isActive(); }
    // One look now (the timer's): true when something new was handed on.
    bool look();
    // Looks made and looks that read rows, for tests and benchmarks.
    int looks() const { return m_looks; }

Q_SIGNALS:
    // A row of instrument n's table stored by the recording program.
    void recorded(int n, const StoredReading& row);
    // A row of the combined table.
    void combinedRecorded();
    // An event of the journal.
    void eventAppended(const StoredEvent& event);

private:
    qint64 dataVersion() const;
    bool readInstrument(int n);
    bool readCombined();
    bool readEvents();
    qint64 lastKey(const QString& table) const;

    TDatabase& m_db;
    QTimer m_timer;
    qint64 m_version = -1;
    std::array<qint64, Tables + 1> m_lastRow{};
    qint64 m_lastCombined = 0;
    qint64 m_lastEvent = 0;
    bool m_hasEvents = false;
    int m_looks = 0;
    int m_busyMs = 0; // the connection's own busy timeout, kept outside looks
};
