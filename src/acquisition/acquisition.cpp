#include "acquisition/acquisition.h"

#include "instruments/instrument_model.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcWorker, "movira.acquisition.worker", QtInfoMsg)

namespace {
constexpr int PauseStepMs = 100;
constexpr int MaxPauseSteps = 65535;
} // namespace

namespace {
// A cycle whose whole poll runs in the first hand-over: nothing to read.
class FunctionCycle : public PollCycle {
public:
    explicit FunctionCycle(TAdquirirThread::PollFunction poll) : m_poll(std::move(poll)) {}
    std::optional<PollJob> prepare(int n) override {
        if (m_poll) m_poll(n);
        return std::nullopt;
    }
    LineResults read(const PollJob&) override { return {}; }
    void finish(const PollJob&, const LineResults&) override {}

private:
    TAdquirirThread::PollFunction m_poll;
};
} // namespace

TAdquirirThread::TAdquirirThread(InstrumentModel& model, PollCycle& cycle, QObject* parent)
    : QThread(parent), m_model(model), m_cycle(cycle) {}

TAdquirirThread::TAdquirirThread(InstrumentModel& model, PollFunction poll, QObject* parent)
    : QThread(parent), m_model(model),
      m_ownCycle(std::make_unique<FunctionCycle>(std::move(poll))), m_cycle(*m_ownCycle) {}

TAdquirirThread::~TAdquirirThread() {
    endRun();
}

int TAdquirirThread::pauseSteps(qint32 scanTime) {
    if (scanTime <= 0) return 0;
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(scanTime) * 10, MaxPauseSteps));
}

void TAdquirirThread::startRun() {
    endRun();
    if (!m_model.EstadoPuerto.Open) return;
    m_endRequested = false;
    m_wake.acquire(m_wake.available());
    m_pauseSteps = pauseSteps(m_model.Config.TiempoScan);
    m_portOpen = true;
    start();
}

void TAdquirirThread::requestEnd() {
    m_endRequested = true;
    m_wake.release();
}

void TAdquirirThread::wake() {
    m_wake.release();
}

void TAdquirirThread::endRun() {
    requestEnd();
    // The worker may be waiting for a hand-over queued to this object; deliver
    // it (it returns at once now) instead of blocking on the join.
    while (!wait(5))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TAdquirirThread::onGuiThread(const std::function<void()>& f) {
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void TAdquirirThread::run() {
    if (!m_portOpen) return;
    qCDebug(lcWorker) << "worker started";
    bool lineLost = false;
    do {
        bool polled = false;
        for (int n = 1; n < m_model.CantidadAparatos.load() && m_model.Adquiriendo &&
                        !m_endRequested && !lineLost;
             ++n) {
            runBetween();
            std::optional<PollJob> job;
            bool eligible = false;
            onGuiThread([&] { job = handOver(n, eligible); });
            polled = polled || eligible;
            if (!job || m_endRequested) continue;
            const LineResults results = m_cycle.read(*job);
            if (results.LineLost) {
                // Nothing of this poll is shown or stored: rows are missing for the gap.
                lineLost = true;
                m_cycle.lineGone();
                break;
            }
            onGuiThread([&] { finishPoll(*job, results); });
        }
        if (lineLost) {
            waitForLine();
            lineLost = false;
            continue;
        }
        // The pause counts from the end of the scan: work between scans (a
        // try of a latched instrument) takes its time from the pause first.
        const auto scanEnd = std::chrono::steady_clock::now();
        if (m_model.Adquiriendo && !m_endRequested) m_cycle.betweenScans();
        pause(polled ? m_pauseSteps.load() : std::max(m_pauseSteps.load(), MinIdlePauseSteps),
              scanEnd);
        m_model.GrabacionPendiente = false;
    } while (m_model.Adquiriendo && !m_endRequested);
    m_cycle.runEnded();
    qCDebug(lcWorker) << "worker ended";
}

// About once a second, until the line is back or the run ends.
void TAdquirirThread::waitForLine() {
    while (m_model.Adquiriendo && !m_endRequested) {
        pause(10);
        if (m_endRequested || !m_model.Adquiriendo) return;
        if (m_cycle.reconnect()) return;
    }
}

void TAdquirirThread::runBetween() {
    if (!m_endRequested) m_cycle.between();
}

// Up to `steps` times 100 ms; a due record or an end request cuts it short,
// a wake runs the queued writes and goes on pausing.
void TAdquirirThread::pause(int steps, std::optional<std::chrono::steady_clock::time_point> from) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        from.value_or(Clock::now()) + std::chrono::milliseconds(qint64(steps) * PauseStepMs);
    while (!m_model.GrabacionPendiente && !m_endRequested) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        if (m_wake.tryAcquire(1, static_cast<int>(std::min<qint64>(left, PauseStepMs))))
            runBetween();
    }
}

// GUI thread: checks and stamps instrument n and asks for its job.
std::optional<PollJob> TAdquirirThread::handOver(int n, bool& eligible) {
    // A scan time changed while running applies from the next pause on.
    m_pauseSteps = pauseSteps(m_model.Config.TiempoScan);
    if (m_endRequested || !m_model.Adquiriendo) return std::nullopt;
    const auto idx = static_cast<std::size_t>(n);
    if (n >= m_model.CantidadAparatos.load() || idx >= m_model.Paneles.size()) return std::nullopt;
    const PanelState& panel = m_model.Paneles[idx];
    if (!panel.Habilitado || panel.EnFalla) return std::nullopt;
    eligible = true;
    m_model.AparatoConsultado = static_cast<quint16>(n);
    try {
        return m_cycle.prepare(n);
    } catch (...) {
        reportError(std::current_exception());
    }
    return std::nullopt;
}

// GUI thread: what the answers change.
void TAdquirirThread::finishPoll(const PollJob& job, const LineResults& results) {
    try {
        m_cycle.finish(job, results);
    } catch (...) {
        reportError(std::current_exception());
    }
}

void TAdquirirThread::reportError(std::exception_ptr error) {
    if (m_errorHandler) {
        m_errorHandler(error);
        return;
    }
    // Thrown again from the event loop, where the general error handler shows
    // it; the worker does not wait for the message box.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [error] { std::rethrow_exception(error); },
        Qt::QueuedConnection);
}
