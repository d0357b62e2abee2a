#pragma once
// TAdquirirThread: the acquisition worker. It only paces the scans; each poll
// is handed to the thread that created the worker (the GUI thread) with a
// blocking queued call, and the worker waits for it.
//
// The worker reads nothing but single-word atomics: the model's
// CantidadAparatos, Adquiriendo and GrabacionPendiente, its own copy of
// TiempoScan (refreshed on the GUI thread at every hand-over) and its end
// flag. Whether instrument N exists, is enabled and is
// not faulted is checked on the GUI thread inside the hand-over, so a poll can
// never reach a removed instrument or an array being resized.

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <exception>
#include <functional>

class InstrumentModel;

class TAdquirirThread : public QThread {
    Q_OBJECT
public:
    // Runs on the GUI thread for instrument N after the date and time stamps
    // (FechaActual, HoraActual) and AparatoConsultado are set.
    using PollFunction = std::function<void(int n)>;
    // Receives an exception thrown by a poll, on the GUI thread.
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // Create on the GUI thread. The worker stays idle until startRun().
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
    // requestEnd() and waits until the worker has ended, delivering any poll it
    // handed over meanwhile (which returns at once). GUI thread only.
    void endRun();

    // Number of 100 ms steps of the pause between scans (TiempoScan * 10, at most
    // 65535 as the pause counts them in 16 bits).
    static int pauseSteps(qint32 scanTime);

protected:
    void run() override;

private:
    void handOver(int n); // GUI thread: one hand-over
    void pause();

    InstrumentModel& m_model;
    PollFunction m_poll;
    ErrorHandler m_errorHandler;
    std::atomic<bool> m_endRequested{false};
    std::atomic<bool> m_portOpen{false};
    std::atomic<int> m_pauseSteps{10};
    QSemaphore m_wake;
};
