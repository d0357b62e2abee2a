#include "acquisition/acquisition.h"

#include "instruments/instrument_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWorker, "movira.acquisition.worker", QtInfoMsg)

namespace {
constexpr int PauseStepMs = 100;
constexpr int MaxPauseSteps = 65535;
} // namespace

TAdquirirThread::TAdquirirThread(InstrumentModel& model, PollFunction poll, QObject* parent)
    : QThread(parent), m_model(model), m_poll(std::move(poll)) {}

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

void TAdquirirThread::endRun() {
    requestEnd();
    // The worker may be waiting for a hand-over queued to this object; deliver
    // it (it returns at once now) instead of blocking on the join.
    while (!wait(5))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TAdquirirThread::run() {
    if (!m_portOpen) return;
    qCDebug(lcWorker) << "worker started";
    do {
        for (int n = 1;
             n < m_model.CantidadAparatos.load() && m_model.Adquiriendo && !m_endRequested; ++n)
            QMetaObject::invokeMethod(
                this, [this, n] { handOver(n); }, Qt::BlockingQueuedConnection);
        pause();
        m_model.GrabacionPendiente = false;
    } while (m_model.Adquiriendo && !m_endRequested);
    qCDebug(lcWorker) << "worker ended";
}

// Up to TiempoScan seconds in 100 ms steps; a due record or an end request
// cuts it short.
void TAdquirirThread::pause() {
    const int steps = m_pauseSteps.load();
    for (int i = 0; i < steps && !m_model.GrabacionPendiente && !m_endRequested; ++i)
        if (m_wake.tryAcquire(1, PauseStepMs)) break;
}

// GUI thread: stamps, checks and runs the poll of instrument n.
void TAdquirirThread::handOver(int n) {
    // A scan time changed while running applies from the next pause on.
    m_pauseSteps = pauseSteps(m_model.Config.TiempoScan);
    if (m_endRequested || !m_model.Adquiriendo) return;
    const auto idx = static_cast<std::size_t>(n);
    if (n >= m_model.CantidadAparatos.load() || idx >= m_model.Paneles.size()) return;
    const PanelState& panel = m_model.Paneles[idx];
    if (!panel.Habilitado || panel.EnFalla) return;
    // One clock read for both, so that a poll at midnight is not stamped with
    // the old day and the new day's first second.
    const QDateTime now = QDateTime::currentDateTime();
    m_model.FechaActual = now.date().toString(ShortDateFormat);
    m_model.HoraActual = now.time().toString(TimeFormat);
    m_model.AparatoConsultado = static_cast<quint16>(n);
    try {
        if (m_poll) m_poll(n);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (m_errorHandler) {
            m_errorHandler(error);
        } else {
            // Thrown again from the event loop, where the general error
            // handler shows it; the worker does not wait for the message box.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [error] { std::rethrow_exception(error); },
                Qt::QueuedConnection);
        }
    }
}
