#pragma once
// ReprobeSchedule: when an instrument whose fault is latched is tried again.
// A latched instrument is not polled; with re-probing on, it gets one read
// every interval, between two scans, so a silent one costs the line at most
// one read time-out per interval. The first try comes one interval after the
// latch, each next one an interval after the last. The schedule only decides;
// the acquisition session makes the read on the line and clears the latch when
// the instrument answers. Shared by every driver of the session (the main
// window, the recorder without windows).

#include "instruments/instrument_model.h"

#include <QDateTime>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// The one read of a try: the first read a poll of the instrument makes, so an
// answer means the instrument would answer its poll.
struct ProbeJob {
    int Instrument = 0;
    quint8 Address = 0;
    quint8 Function = 3; // 3 (a word register) or 1 (a bit or byte register)
    quint16 Register = 0;
    bool Crc = true;
};

// The try of instrument n as its settings have it; nothing when n is not a
// configured instrument.
std::optional<ProbeJob> probeJobFor(const InstrumentModel& model, int n);

// The instruments that are enabled and latched now.
std::vector<int> latchedInstruments(const InstrumentModel& model);

class ReprobeSchedule {
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    static constexpr int DefaultSeconds = 30;

    explicit ReprobeSchedule(Clock clock = {});

    // Seconds between two tries of a latched instrument; 0 (or less) turns
    // re-probing off. A change applies to the tries still to come.
    void setInterval(int seconds);
    int interval() const { return m_seconds; }
    bool enabled() const { return m_seconds > 0; }

    // Takes the instruments latched now (an instrument no longer among them
    // was reset meanwhile and is forgotten; a new one is tried one interval
    // from now) and gives the one whose try is due, the longest waiting
    // first; nothing while re-probing is off or no try is due.
    std::optional<int> next(const std::vector<int>& latched);
    // A try of n was made at wall-clock time `when`. An instrument that
    // answered is forgotten; one that did not is tried an interval later.
    void tried(int n, bool answered, const QDateTime& when = QDateTime::currentDateTime());
    // The latch of n went (a reset): nothing more to try.
    void forget(int n) { m_waiting.erase(n); }
    // A new run: every latch is seen afresh.
    void forgetAll() { m_waiting.clear(); }

    // When n was last tried; invalid when it has not been since it latched.
    QDateTime lastTry(int n) const;
    // Milliseconds until n's next try (0 when due); nothing when n is not waiting
    // or re-probing is off.
    std::optional<qint64> untilNext(int n) const;

private:
    struct Waiting {
        qint64 sinceMs = 0; // the latch or the last try, on the steady clock
        QDateTime lastTry;
    };
    qint64 dueAt(const Waiting& w) const { return w.sinceMs + qint64(m_seconds) * 1000; }

    Clock m_clock;
    int m_seconds = 0;
    std::map<int, Waiting> m_waiting;
};
