#pragma once
// TAdquirirThread: the acquisition worker. It paces the scans and reads the
// line; everything that touches the model runs on the thread that created the
// worker (the GUI thread), handed over with a blocking queued call while the
// worker waits. So the GUI thread never waits on the line, only the worker
// waits on the GUI thread, for the short model steps.
//
// For each instrument N of a scan:
//   1. hand-over (GUI thread): N exists, is enabled and not faulted; the date
//      and time stamps and AparatoConsultado are set; Steps::prepare gives the
//      job of the reads (or nothing to read).
//   2. Steps::read (worker thread): the transactions.
//   3. hand-over (GUI thread): Steps::finish applies the answers (panel,
//      record). An exception it throws goes to the error handler.
// Between two instruments, and during the pause, Steps::between runs on the
// worker (the writes queued by the windows). When a read finds the line gone,
// Steps::lineLost runs once and Steps::reconnect about once a second until it
// says the line is back.
//
// Outside the hand-overs the worker reads nothing but single-word atomics: the
// model's CantidadAparatos, Adquiriendo and GrabacionPendiente, its own copy
// of TiempoScan (refreshed at every hand-over) and its end flag.

#include "acquisition/poll.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>

class InstrumentModel;

class TAdquirirThread : public QThread {
    Q_OBJECT
public:
    struct Steps {
        std::function<std::optional<PollJob>(int n)> prepare;           // GUI thread
        std::function<LineResults(const PollJob&)> read;                // worker
        std::function<void(const PollJob&, const LineResults&)> finish; // GUI thread
        std::function<void()> between;                                  // worker
        std::function<void()> lineLost;                                 // worker
        std::function<bool()> reconnect;                                // worker
        std::function<void()> runEnded;                                 // worker, last
    };
    // A poll done entirely in the hand-over, on the GUI thread (tools, tests).
    using PollFunction = std::function<void(int n)>;
    // Receives an exception thrown by a poll, on the GUI thread.
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // Create on the GUI thread. The worker stays idle until startRun().
    TAdquirirThread(InstrumentModel& model, Steps steps, QObject* parent = nullptr);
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
    // Cuts the current pause short for Steps::between (a write was queued).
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
    void pause(int steps);
    void runBetween();
    void waitForLine();

    InstrumentModel& m_model;
    Steps m_steps;
    ErrorHandler m_errorHandler;
    std::atomic<bool> m_endRequested{false};
    std::atomic<bool> m_portOpen{false};
    std::atomic<int> m_pauseSteps{10};
    QSemaphore m_wake;
};
