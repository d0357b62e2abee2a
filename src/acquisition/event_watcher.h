#pragma once
// EventWatcher: turns what the session reports - readings, a latched
// instrument, the port lost and found, a run started and stopped - into the
// journal's events. Alarms and the out-of-range state are journaled on their
// edges only: the first reading of a run sets the state without an event
// unless an alarm is already on, which the quality office wants to see.
//
// Alarm lamps 2 to 4 are on when the poll stores "100" (at or over their
// threshold); alarm 1, a bar, when it stands at 100 %.

#include "acquisition/acquisition_session.h"
#include "storage/journal_event.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>

class EventJournal;
struct PanelReading;
struct StoredReading;

class EventWatcher : public QObject {
    Q_OBJECT
public:
    EventWatcher(AcquisitionSession& session, EventJournal& journal, QObject* parent = nullptr);

    // The access level in force, stored with every event (0 none): a fixed
    // one, or read when each event is made.
    void setLevel(int level) {
        m_levelOf = [level] { return level; };
    }
    void setLevelSource(std::function<int()> levelOf) { m_levelOf = std::move(levelOf); }
    int level() const { return m_levelOf ? m_levelOf() : 0; }

    // One reading of instrument N (the session's `reading` signal).
    void takeReading(const PanelReading& panel, const StoredReading& texts);
    // Instrument N's latch was cleared by the session.
    void takeLatchCleared(int n, AcquisitionSession::LatchClear cause);

private:
    struct InstrumentState {
        std::array<bool, 4> alarms{};
        bool outOfRange = false;
        bool known = false; // a reading was seen since the run started
        bool latched = false;
    };
    void add(EventKind kind, int instrument, const QString& text);
    void alarmEdges(int n, InstrumentState& s, const StoredReading& texts);

    EventJournal& m_journal;
    std::function<int()> m_levelOf;
    std::map<int, InstrumentState> m_states;
};
