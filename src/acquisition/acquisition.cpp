#include "acquisition/acquisition.h"

#include "instruments/instrument_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWorker, "movira.acquisition.worker", QtInfoMsg)

namespace {
constexpr int PasoPausaMs = 100;
constexpr int MaxPasosPausa = 65535;
} // namespace

TAdquirirThread::TAdquirirThread(InstrumentModel& model, TConsulta consultar, QObject* parent)
    : QThread(parent), m_model(model), m_consultar(std::move(consultar)) {}

TAdquirirThread::~TAdquirirThread() {
    terminar();
}

int TAdquirirThread::pasosDePausa(qint32 tiempoScan) {
    if (tiempoScan <= 0) return 0;
    return static_cast<int>(std::min<qint64>(static_cast<qint64>(tiempoScan) * 10, MaxPasosPausa));
}

void TAdquirirThread::comenzar() {
    terminar();
    if (!m_model.EstadoPuerto.Open) return;
    m_fin = false;
    m_despertar.acquire(m_despertar.available());
    m_pasosPausa = pasosDePausa(m_model.Config.TiempoScan);
    m_puertoAbierto = true;
    start();
}

void TAdquirirThread::solicitarFin() {
    m_fin = true;
    m_despertar.release();
}

void TAdquirirThread::terminar() {
    solicitarFin();
    // The worker may be waiting for a hand-over queued to this object; deliver
    // it (it returns at once now) instead of blocking on the join.
    while (!wait(5))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TAdquirirThread::run() {
    if (!m_puertoAbierto) return;
    qCDebug(lcWorker) << "worker started";
    do {
        for (int n = 1; n < m_model.CantidadAparatos.load() && m_model.Adquiriendo && !m_fin; ++n)
            QMetaObject::invokeMethod(
                this, [this, n] { entregar(n); }, Qt::BlockingQueuedConnection);
        pausar();
        m_model.GrabacionPendiente = false;
    } while (m_model.Adquiriendo && !m_fin);
    qCDebug(lcWorker) << "worker ended";
}

// Up to TiempoScan seconds in 100 ms steps; a due record or an end request
// cuts it short.
void TAdquirirThread::pausar() {
    const int pasos = m_pasosPausa.load();
    for (int i = 0; i < pasos && !m_model.GrabacionPendiente && !m_fin; ++i)
        if (m_despertar.tryAcquire(1, PasoPausaMs)) break;
}

// GUI thread: stamps, checks and runs the poll of instrument n.
void TAdquirirThread::entregar(int n) {
    // A scan time changed while running applies from the next pause on.
    m_pasosPausa = pasosDePausa(m_model.Config.TiempoScan);
    if (m_fin || !m_model.Adquiriendo) return;
    const auto idx = static_cast<std::size_t>(n);
    if (n >= m_model.CantidadAparatos.load() || idx >= m_model.Paneles.size()) return;
    const TEstadoPanel& panel = m_model.Paneles[idx];
    if (!panel.Habilitado || panel.EnFalla) return;
    // One clock read for both, so that a poll at midnight is not stamped with
    // the old day and the new day's first second.
    const QDateTime ahora = QDateTime::currentDateTime();
    m_model.FechaActual = ahora.date().toString(FormatoFechaCorta);
    m_model.HoraActual = ahora.time().toString(FormatoHora);
    m_model.AparatoConsultado = static_cast<quint16>(n);
    try {
        if (m_consultar) m_consultar(n);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (m_manejoError) {
            m_manejoError(error);
        } else {
            // Thrown again from the event loop, where the general error
            // handler shows it; the worker does not wait for the message box.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [error] { std::rethrow_exception(error); },
                Qt::QueuedConnection);
        }
    }
}
