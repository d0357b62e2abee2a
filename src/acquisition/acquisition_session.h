#pragma once
// AcquisitionSession: one run of acquisition, from opening the port to closing
// it, for whoever drives it (the main window, the command-line tool, a
// recorder without windows). It owns the worker HiloAdquisicion and runs the
// one-second recording schedule; the caller keeps only its own buttons, lamps
// and messages, and hears what happens through the signals below.
//
// The session runs on the thread that created it (the GUI thread in the
// program). While a run is on, the port belongs to the worker thread, which
// reads the instruments and runs the queued writes (submit); the model is only
// touched in the worker's hand-overs to this thread. Signals are emitted on
// this thread from inside those hand-overs, so a direct connection sees the
// state exactly as it is at that moment.
//
// The road of a reading: the worker's poll comes back here as a PollResult;
// `reading` hands the panel its part, and a due reading goes to the recorder,
// whose stored row comes out as `recorded` (and `combinedRecorded`). Windows
// that follow the recording connect to these signals themselves.

#include "acquisition/acquisition.h"
#include "acquisition/poll.h"
#include "acquisition/reprobe_schedule.h"
#include "instruments/instrument_model.h"
#include "storage/journal_event.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QThread;

class QTimer;
class TMoviraComm;
class TRecorder;

class AcquisitionSession : public QObject, private PollCycle {
    Q_OBJECT
public:
    // Who cleared a latched fault (the panel's own reset button clears it
    // in the panel and tells the session nothing).
    enum class LatchClear {
        Reprobe, // the instrument answered its try
        Remote,  // asked from outside (movira-cli reset)
    };
    Q_ENUM(LatchClear)

    AcquisitionSession(InstrumentModel& model, TMoviraComm& link, QObject* parent = nullptr);
    // Ends a running worker and closes a port left open.
    ~AcquisitionSession() override;

    TMoviraComm& link() { return m_link; }

    // Where due records go. Without a recorder nothing is stored and the
    // schedule does not run.
    void setRecorder(TRecorder* recorder);
    TRecorder* recorder() const { return m_recorder; }

    // Starts a run: one attempt per exchange, the configured speed, the port
    // opened, the modem lines set, the run state reset, the worker started.
    // Does nothing and returns false while a run is on or ending. When the
    // port does not open, emits portOpenFailed and returns false with the run
    // still marked as on (Adquiriendo): the caller ends it with stop(), which
    // puts everything back as after any run.
    bool start();
    // Ends the run: no further poll starts, a 500 ms wait in which timers,
    // painting and queued polls go on but user input is held back, the worker
    // joined, the port closed. Does nothing when no run is on or one is ending.
    void stop();
    bool running() const;
    // stop() is under way (its wait runs an event loop, so code may call in).
    bool stopping() const { return m_stopping; }

    // Work on the line for a window (a set point, a program): while a run is
    // on it is queued and runs on the worker between two polls, in the order
    // submitted, and `done` runs afterwards on this thread; with no run on
    // both run at once. `work` gets the link and the port handle and must not
    // touch the model: copy what it needs before submitting.
    using LineWork = std::function<void(TMoviraComm& link, TPortHandle handle)>;
    void submit(LineWork work, std::function<void()> done = {});
    // submit for work that may wait long on the line (a parameter transfer):
    // never on this thread. During a run it is queued to the worker as
    // submit does; with no run on, it runs on a line thread of its own that
    // holds the port meanwhile, and done runs on this thread afterwards. Until
    // that thread ends, opening, closing and starting wait for it.
    void submitAway(LineWork work, std::function<void()> done = {});

    // ---- the steps of a run, also for tools and tests ----
    // Opens the line as a run opens it; port overrides the configured one.
    // The result is also the model's EstadoPuerto.
    bool openLine(const QString& port = QString());
    void closeLine();
    // The run state a start resets: the synchronised counter, one more scan
    // for every instrument's interval, a new first step.
    void prepareRun();
    // One poll of instrument N on the open line, as the worker has it run:
    // the same signals, the same record step.
    PollResult poll(int n);
    // The record step of a poll of instrument N: when its record is due
    // (Grabar), reading goes to the recorder.
    void recordIfDue(int n, const StoredReading& reading);
    // The recording schedule: run once a second, by the owner's clock or by
    // startClock().
    void tick();
    // A clock of the session's own that runs tick() every second, for
    // drivers without one (tools, a recorder without windows).
    void startClock();
    void stopClock();
    // Re-probing of latched instruments: one read every `seconds` between
    // two scans, the latch cleared when it answers; 0 turns it off (the
    // default: a latch stays until a reset).
    void setReprobeInterval(int seconds);
    const ReprobeSchedule& reprobe() const { return m_reprobe; }
    // Clears instrument n's latched fault as the panel's reset does: EnFalla
    // off, its recording switched on; then latchCleared. False (nothing done)
    // when n is no configured instrument or its fault is not latched.
    bool clearLatch(int n, LatchClear cause);
    // An operator's change or another event of the station, for the journal
    // (the EventWatcher adds the access level in force).
    void noteEvent(const JournalEvent& event) { Q_EMIT eventNoted(event); }

Q_SIGNALS:
    // Text for the status line ("Sistema en linea", "Consultando en linea: N" ...).
    void statusText(const QString& text);
    // What a poll read: the panel's part and the seven texts with the poll's
    // stamp (as they would be stored); before its record.
    void reading(const PanelReading& reading, const StoredReading& texts);
    // The whole poll, right after `reading` (failed reads, latch, the time
    // its reads took), for those who count polls.
    void polled(const PollResult& result);
    // A row of instrument n was stored, exactly as stored (the table window
    // takes it in, the charts draw it).
    void recorded(int n, const StoredReading& row);
    // A combined row was stored (the combined table takes it in).
    void combinedRecorded();
    // start() opened the port; the run is on.
    void started();
    // stop() has joined the worker and is about to close the port.
    void stopped();
    // The port did not open; text is the message for the user.
    void portOpenFailed(const QString& text);
    // A poll ended with an error (a database error while recording); the run goes on.
    void pollFailed(const QString& text);
    // The port went away during a run (an adapter pulled); the session tries
    // to open it again every second.
    void lineLost();
    // The port is back after lineLost; polling goes on.
    void lineRestored();
    // noteEvent() was called.
    void eventNoted(const JournalEvent& event);
    // Instrument n's latched fault was cleared; it is polled again from the
    // next scan and records at its next due time.
    void latchCleared(int n, AcquisitionSession::LatchClear cause);

private:
    // The worker's steps (PollCycle).
    std::optional<PollJob> prepare(int n) override;
    LineResults read(const PollJob& job) override;
    void finish(const PollJob& job, const LineResults& results) override;
    void between() override;
    void betweenScans() override;
    void lineGone() override;
    bool reconnect() override;
    void runEnded() override;
    void takePoll(const PollResult& result); // this thread: hand the reading on
    void runQueuedWork(); // worker thread, or this one with no run on
    void handLineTo(QThread* thread);
    // Waits for the line thread of submitAway, if one is on.
    void waitForAwayWork();
    bool reopenLine();     // worker thread
    void reportLineLost(); // worker thread
    bool probe(const ProbeJob& job); // worker thread: true when it answered

    struct QueuedWork {
        LineWork work;
        std::function<void()> done;
    };

    InstrumentModel& m_model;
    TMoviraComm& m_link;
    TRecorder* m_recorder = nullptr;
    std::unique_ptr<TAdquirirThread> HiloAdquisicion;
    QTimer* m_clock = nullptr;
    bool m_stopping = false;
    QString m_portName; // the port of the run, reopened after it went away
    // Date and time of each instrument's last stored row: a late clock step
    // can make a record due twice within one second, and one row per second
    // is all a stamp can tell apart.
    std::map<int, QString> m_lastRecordStamp;
    std::mutex m_queueMutex;
    std::deque<QueuedWork> m_queue;
    std::unique_ptr<QThread> m_awayThread; // submitAway with no run on
    quint64 m_awayCount = 0;               // which line thread is the current one
    ReprobeSchedule m_reprobe;
    std::atomic<int> m_reprobeSeconds{0}; // the worker's copy: no hand-over while off
};
