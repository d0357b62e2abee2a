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
    using TConsulta = std::function<void(int n)>;
    // Receives an exception thrown by a poll, on the GUI thread.
    using TManejoError = std::function<void(std::exception_ptr)>;

    // Create on the GUI thread. The worker stays idle until comenzar().
    TAdquirirThread(InstrumentModel& model, TConsulta consultar, QObject* parent = nullptr);
    // Ends and joins a running worker.
    ~TAdquirirThread() override;

    // By default an exception of a poll is thrown again from a queued call, so
    // that it reaches the application's general error handler while the worker
    // goes on. Tests and tools may catch it here instead.
    void setManejoError(TManejoError manejo) { m_manejoError = std::move(manejo); }

    // Starts a run: joins the worker of the previous run, then starts a new one.
    // Does nothing unless the model's port is open. GUI thread only.
    void comenzar();
    // Asks the worker to end: no further poll starts, and its pause is cut short.
    void solicitarFin();
    // solicitarFin() and waits until the worker has ended, delivering any poll it
    // handed over meanwhile (which returns at once). GUI thread only.
    void terminar();

    // Number of 100 ms steps of the pause between scans (TiempoScan * 10, at most
    // 65535 as the pause counts them in 16 bits).
    static int pasosDePausa(qint32 tiempoScan);

protected:
    void run() override;

private:
    void entregar(int n); // GUI thread: one hand-over
    void pausar();

    InstrumentModel& m_model;
    TConsulta m_consultar;
    TManejoError m_manejoError;
    std::atomic<bool> m_fin{false};
    std::atomic<bool> m_puertoAbierto{false};
    std::atomic<int> m_pasosPausa{10};
    QSemaphore m_despertar;
};
