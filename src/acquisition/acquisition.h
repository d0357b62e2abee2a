#pragma once
// TAdquirirThread: the acquisition worker. It paces the scans and reads the
// line; everything that touches the model runs on the thread that created the
// worker (the GUI thread), handed over with a blocking queued call while the
// worker waits. So the GUI thread never waits on the line, only the worker
// waits on the GUI thread, for the short model steps.
//
// For each instrument N of a scan:
//   1. hand-over (GUI thread): N exists, is enabled and not faulted;
//      AparatoConsultado is set; PollCycle::prepare gives the stamped job of
//      the reads (or nothing to read).
//   2. PollCycle::read (worker thread): the transactions.
//   3. hand-over (GUI thread): PollCycle::finish takes the answers on (the
//      session emits the reading and has a due one stored). An exception it
//      throws goes to the error handler.
// Between two instruments, and during the pause, PollCycle::between runs on
// the worker (the writes queued by the windows); after the scan, before the
// pause, PollCycle::betweenScans. When a read finds the line
// gone, PollCycle::lineGone runs once and PollCycle::reconnect about once a
// second until it says the line is back.
//
// Outside the hand-overs the worker reads nothing but single-word atomics: the
// model's CantidadAparatos, Adquiriendo and GrabacionPendiente, its own copy
// of TiempoScan (refreshed at every hand-over) and its end flag.

#include "acquisition/poll.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class InstrumentModel;

// What the worker asks of the run it serves (the acquisition session), each
// step on the thread named.
class PollCycle {
public:
    virtual ~PollCycle() = default;
    // GUI thread: the job of instrument n's reads, or nothing to read.
    virtual std::optional<PollJob> prepare(int n) = 0;
    // Worker: the transactions of one poll.
    virtual LineResults read(const PollJob& job) = 0;
    // GUI thread: the answers taken on. May throw (the error handler gets it).
    virtual void finish(const PollJob& job, const LineResults& results) = 0;
    // Worker, between two polls and during the pause: the queued writes.
    virtual void between() {}
    // Worker, after each scan and before its pause: work that must not hold
    // up a scan (the try of a latched instrument).
    virtual void betweenScans() {}
    // Worker, once when a read found the line gone.
    virtual void lineGone() {}
    // Worker, about once a second while the line is gone: true once it is back.
    virtual bool reconnect() { return true; }
    // Worker, the last step of a run.
    virtual void runEnded() {}
};

class TAdquirirThread : public QThread {
    Q_OBJECT
public:
    // A poll done entirely in the hand-over, on the GUI thread (tools, tests).
    using PollFunction = std::function<void(int n)>;
    // Receives an exception thrown by a poll, on the GUI thread.
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // Create on the GUI thread. The worker stays idle until startRun().
    // cycle must outlive the worker.
    TAdquirirThread(InstrumentModel& model, PollCycle& cycle, QObject* parent = nullptr);
    TAdquirirThread(InstrumentModel& model, PollFunction poll, QObject* parent = nullptr);
    // Ends and joins a running worker.
    ~TAdquirirThread() override;

    // By default an exception of a poll is thrown again from a queued call, so
    // that it reaches the application's general error handler while the worker
    // goes on. Tests and tools may catch it here instead.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    // Starts a run: joins the worker of the previous run, then starts a new one.
    // Does nothing unless the model's port is open. GUI thread only.
    void startRun();
    // Asks the worker to end: no further poll starts, and its pause is cut short.
    void requestEnd();
    // requestEnd() and waits until the worker has ended, delivering any
    // hand-over it made meanwhile (which returns at once). GUI thread only.
    void endRun();
    // Cuts the current pause short for PollCycle::between (a write was queued).
    void wake();
    // The end was asked for; hand-overs should return at once.
    bool endRequested() const { return m_endRequested.load(); }

    // Runs f on the GUI thread and waits for it; worker thread only. endRun()
    // delivers such a call while it waits, so it never deadlocks a stop.
    void onGuiThread(const std::function<void()>& f);

    // Number of 100 ms steps of the pause between scans (TiempoScan * 10, at most
    // 65535 as the pause counts them in 16 bits).
    static int pauseSteps(qint32 scanTime);
    // A scan that polled nothing pauses at least this long, so that a run with
    // every instrument disabled or latched does not spin.
    static constexpr int MinIdlePauseSteps = 1;

protected:
    void run() override;

private:
    std::optional<PollJob> handOver(int n, bool& eligible); // GUI thread
    void finishPoll(const PollJob& job, const LineResults& results);
    void reportError(std::exception_ptr error);
    // Up to `steps` times 100 ms counted from `from` (now when not given).
    void pause(int steps,
               std::optional<std::chrono::steady_clock::time_point> from = std::nullopt);
    void runBetween();
    void waitForLine();

    InstrumentModel& m_model;
    std::unique_ptr<PollCycle> m_ownCycle; // the PollFunction's, when made from one
    PollCycle& m_cycle;
    ErrorHandler m_errorHandler;
    std::atomic<bool> m_endRequested{false};
    std::atomic<bool> m_portOpen{false};
    std::atomic<int> m_pauseSteps{10};
    QSemaphore m_wake;
};
