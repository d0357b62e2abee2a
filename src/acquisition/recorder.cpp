#include "acquisition/recorder.h"

#include "storage/database.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcRecorder, "movira.recorder", QtWarningMsg)

namespace {

// Texts go to the database as texts; an empty reading is an empty text, not NULL.
QVariant texto(const QString& value) {
    static const QString vacio = QStringLiteral("");
    return value.isNull() ? vacio : value;
}

} // namespace

TRecorder::TRecorder(InstrumentModel& model, TDatabase& db) : m_model(model), m_db(db) {
    m_closeListener = m_db.addCloseListener([this] { olvidarSentencias(); });
}

TRecorder::~TRecorder() {
    m_db.removeCloseListener(m_closeListener);
    olvidarSentencias();
}

void TRecorder::olvidarSentencias() {
    m_insertInstrumento.clear();
    m_insertCombinada.reset();
    m_combinadaCantidad = 0;
}

// ---------------------------------------------------------------------------
// Recording schedule

void TRecorder::recordingSchedule() {
    InstrumentModel& m = m_model;
    const int last = std::min<int>(m.CantidadAparatos.load() - 1, int(m.Paneles.size()) - 1);

    if (!m.Adquiriendo.load()) {
        // Stopped: the first poll after a start records every instrument that records.
        for (int n = 1; n <= last; ++n)
            m.Paneles[n].Grabar = m.ArrayConfig[n].SalvarTabla;
        return;
    }

    bool pendiente = false;
    for (int n = 1; n <= last; ++n) {
        const TEstadoPanel& p = m.Paneles[n];
        pendiente = pendiente || (p.Grabar && p.Habilitado && !p.EnFalla);
    }
    m.GrabacionPendiente = pendiente;

    if (!m.Config.Sincronismo) {
        // The counters run even while recording is off, so an instrument whose
        // recording is switched on records at its next poll.
        for (int n = 1; n <= last; ++n) {
            ++m.ContadorBarrido[n];
            if (m.ContadorBarrido[n] >= m.ArrayConfig[n].Barrido && m.ArrayConfig[n].SalvarTabla) {
                m.ContadorBarrido[n] = 0;
                m.Paneles[n].Grabar = true;
            }
        }
        return;
    }

    // Synchronised: a new step waits until every record of the previous one is stored.
    ++m.ContadorSinc;
    if (m.ContadorSinc >= m.Config.TiempoSinc && !pendiente) {
        for (int n = 1; n <= last; ++n) {
            if (m.ArrayConfig[n].SalvarTabla && m.Paneles[n].Habilitado) m.Paneles[n].Grabar = true;
        }
        m.InicioRonda = true;
        m.ContadorSinc = 0;
    }
}

// ---------------------------------------------------------------------------
// Storing a row

TRegistro TRecorder::registroActual() const {
    const InstrumentModel& m = m_model;
    return {m.FechaRegistro, m.HoraRegistro, m.ValorVM,  m.ValorSP, m.ValorPot,
            m.ValorAL1,      m.ValorAL2,     m.ValorAL3, m.ValorAL4};
}

QSqlQuery& TRecorder::sentenciaInstrumento(int n) {
    auto found = m_insertInstrumento.find(n);
    if (found != m_insertInstrumento.end()) return found->second;
    // "Partida" is bound as NULL when the batch has no name: the column stays untouched.
    const QString sql = QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Partida, "
                                       "Set_point, Potencia, Alarma_1, Alarma_2, Alarma_3, "
                                       "Alarma_4) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(TDatabase::tablaInstrumento(n));
    return m_insertInstrumento.emplace(n, m_db.prepare(sql)).first->second;
}

QSqlQuery& TRecorder::sentenciaCombinada(int cantidad) {
    if (m_insertCombinada && m_combinadaCantidad == cantidad) return *m_insertCombinada;
    QStringList columns{QStringLiteral("Fecha"), QStringLiteral("Hora")};
    for (int i = 1; i <= cantidad; ++i) {
        for (const QString& column : TDatabase::columnasCombinada(i))
            columns << TDatabase::identificador(column);
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString sql =
        QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    m_insertCombinada.reset();
    m_insertCombinada = m_db.prepare(sql);
    m_combinadaCantidad = cantidad;
    return *m_insertCombinada;
}

void TRecorder::insertarInstrumento(int n) {
    const InstrumentModel& m = m_model;
    const QString& partida = m.Paneles[n].NombrePartida;
    QSqlQuery& query = sentenciaInstrumento(n);
    TDatabase::run(query, {texto(TDatabase::fechaAIso(m.FechaRegistro)), texto(m.HoraRegistro),
                           texto(m.ValorVM), partida.isEmpty() ? QVariant() : QVariant(partida),
                           texto(m.ValorSP), texto(m.ValorPot), texto(m.ValorAL1),
                           texto(m.ValorAL2), texto(m.ValorAL3), texto(m.ValorAL4)});
    query.finish();
}

void TRecorder::insertarCombinada() {
    InstrumentModel& m = m_model;
    const int cantidad =
        std::min<int>({m.CantidadAparatos.load() - 1, MaxInstrumentos, int(m.UltimoVM.size()) - 1});
    QVariantList values{texto(TDatabase::fechaAIso(m.FechaAnterior)), texto(m.HoraAnterior)};
    for (int i = 1; i <= cantidad; ++i) {
        values << texto(m.UltimoVM[i]) << texto(m.UltimoSP[i]) << texto(m.UltimoPot[i])
               << texto(m.UltimoAL1[i]) << texto(m.UltimoAL2[i]) << texto(m.UltimoAL3[i])
               << texto(m.UltimoAL4[i]);
    }
    QSqlQuery& query = sentenciaCombinada(cantidad);
    TDatabase::run(query, values);
    query.finish();
}

void TRecorder::vaciarUltimos(int n) {
    InstrumentModel& m = m_model;
    for (auto* texts : {&m.UltimoVM, &m.UltimoSP, &m.UltimoPot, &m.UltimoAL1, &m.UltimoAL2,
                        &m.UltimoAL3, &m.UltimoAL4}) {
        if (n < int(texts->size())) (*texts)[n].clear();
    }
}

void TRecorder::ActualizarTabla(int n) {
    InstrumentModel& m = m_model;
    if (n < 1 || n > MaxInstrumentos || n >= int(m.Paneles.size()) || n >= int(m.UltimoVM.size()))
        throw TDatabaseError(QStringLiteral("No existe el instrumento %1").arg(n));

    m.UltimoGrabado = static_cast<quint8>(n);
    const bool sincronizado = m.Config.Sincronismo;
    if (!sincronizado || m.InicioRonda) {
        m.FechaRegistro = m.FechaActual;
        m.HoraRegistro = m.HoraActual;
    }

    insertarInstrumento(n); // throws: nothing stored, nothing changed
    // The row is stored: whatever fails below must not make the poll store it twice.
    m.Paneles[n].Grabar = false;

    // Steps after the stored row run to the end even when a chart or the
    // combined row fails, so the step state stays right; the first error is
    // passed on afterwards.
    std::exception_ptr error;
    try {
        DatosAfterPost();
    } catch (...) {
        error = std::current_exception();
    }
    if (!sincronizado) {
        if (error) std::rethrow_exception(error);
        return;
    }

    if (m.InicioRonda && !m.PrimeraRonda) {
        try {
            insertarCombinada();
            if (m.VentanaTablaComb && RefrescarTablaCombinada) RefrescarTablaCombinada();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        for (int i = 1; i < int(m.UltimoVM.size()); ++i)
            vaciarUltimos(i);
    } else {
        if (m.InicioRonda && m.PrimeraRonda) {
            // First step of a run: the previous run's last step is not written,
            // and its values must not reach this run's first combined row.
            for (int i = 1; i < int(m.UltimoVM.size()); ++i)
                vaciarUltimos(i);
        }
        m.PrimeraRonda = false;
    }
    m.InicioRonda = false;
    m.FechaAnterior = m.FechaRegistro;
    m.HoraAnterior = m.HoraRegistro;
    m.UltimoVM[n] = m.ValorVM;
    m.UltimoSP[n] = m.ValorSP;
    m.UltimoPot[n] = m.ValorPot;
    m.UltimoAL1[n] = m.ValorAL1;
    m.UltimoAL2[n] = m.ValorAL2;
    m.UltimoAL3[n] = m.ValorAL3;
    m.UltimoAL4[n] = m.ValorAL4;
    if (error) std::rethrow_exception(error);
}

void TRecorder::DatosAfterPost() {
    InstrumentModel& m = m_model;
    const int n = m.UltimoGrabado;
    const TRegistro registro = registroActual();
    if (m.VentanaGrafComb && AgregarGraficoCombinado) AgregarGraficoCombinado(n, registro);
    if (n < int(m.ChartOpen.size()) && m.ChartOpen[n] &&
        m.Gindividual[n].Actualizacion_Automatica && ActualizarGrafico)
        ActualizarGrafico(n, registro);
}
