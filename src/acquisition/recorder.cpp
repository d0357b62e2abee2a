#include "acquisition/recorder.h"

#include "storage/database.h"
#include "storage/server_row_writer.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcRecorder, "movira.recorder", QtWarningMsg)

namespace {

// Texts go to the database as texts; an empty reading is an empty text, not NULL.
QVariant textValue(const QString& value) {
    static const QString empty = QStringLiteral("");
    return value.isNull() ? empty : value;
}

} // namespace

TRecorder::TRecorder(InstrumentModel& model, TDatabase& db) : m_model(model), m_db(db) {
    m_closeListener = m_db.addCloseListener([this] { forgetStatements(); });
}

TRecorder::~TRecorder() {
    m_db.removeCloseListener(m_closeListener);
    forgetStatements();
}

void TRecorder::forgetStatements() {
    m_insertInstrument.clear();
    m_insertCombined.reset();
    m_combinedCount = 0;
    // Another database: every instrument gets a fresh try.
    m_storeFailed.reset();
}

bool TRecorder::storeFailed(int n) const {
    return n >= 0 && n < int(m_storeFailed.size()) && m_storeFailed.test(std::size_t(n));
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

    bool pending = false;
    for (int n = 1; n <= last; ++n) {
        const PanelState& p = m.Paneles[n];
        // A record whose table keeps failing is retried at its polls, but
        // must not hold back every other instrument's next step.
        pending = pending || (p.Grabar && p.Habilitado && !p.EnFalla && !storeFailed(n));
    }
    m.GrabacionPendiente = pending;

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
    if (m.ContadorSinc >= m.Config.TiempoSinc && !pending) {
        for (int n = 1; n <= last; ++n) {
            if (m.ArrayConfig[n].SalvarTabla && m.Paneles[n].Habilitado) m.Paneles[n].Grabar = true;
        }
        m.InicioRonda = true;
        m.ContadorSinc = 0;
    }
}

// ---------------------------------------------------------------------------
// Storing a row

StoredReading TRecorder::currentRecord() const {
    const InstrumentModel& m = m_model;
    return {m.FechaRegistro, m.HoraRegistro, m.ValorVM,  m.ValorSP, m.ValorPot,
            m.ValorAL1,      m.ValorAL2,     m.ValorAL3, m.ValorAL4};
}

QSqlQuery& TRecorder::instrumentStatement(int n) {
    auto found = m_insertInstrument.find(n);
    if (found != m_insertInstrument.end()) return found->second;
    // "Partida" is bound as NULL when the batch has no name: the column stays untouched.
    const QString sql = QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido, Partida, "
                                       "Set_point, Potencia, Alarma_1, Alarma_2, Alarma_3, "
                                       "Alarma_4) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(TDatabase::instrumentTable(n));
    return m_insertInstrument.emplace(n, m_db.prepare(sql)).first->second;
}

QSqlQuery& TRecorder::combinedStatement(int count) {
    if (m_insertCombined && m_combinedCount == count) return *m_insertCombined;
    QStringList columns{QStringLiteral("Fecha"), QStringLiteral("Hora")};
    for (int i = 1; i <= count; ++i) {
        for (const QString& column : TDatabase::combinedColumns(i))
            columns << TDatabase::quotedIdentifier(column);
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    const QString sql =
        QStringLiteral("INSERT INTO Combinada (%1) VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    m_insertCombined.reset();
    m_insertCombined = m_db.prepare(sql);
    m_combinedCount = count;
    return *m_insertCombined;
}

void TRecorder::insertInstrumentRow(int n) {
    const InstrumentModel& m = m_model;
    const QString& batch = m.Paneles[n].NombrePartida;
    QVariantList values{textValue(TDatabase::dateToIso(m.FechaRegistro)),
                        textValue(m.HoraRegistro),
                        textValue(m.ValorVM),
                        batch.isEmpty() ? QVariant() : QVariant(batch),
                        textValue(m.ValorSP),
                        textValue(m.ValorPot),
                        textValue(m.ValorAL1),
                        textValue(m.ValorAL2),
                        textValue(m.ValorAL3),
                        textValue(m.ValorAL4)};
    if (ServerRowWriter* writer = m_db.rowWriter()) {
        // A server: the row is handed over and the poll goes on at once.
        static const QStringList columns{
            QStringLiteral("Fecha"),    QStringLiteral("Hora"),      QStringLiteral("Valor_medido"),
            QStringLiteral("Partida"),  QStringLiteral("Set_point"), QStringLiteral("Potencia"),
            QStringLiteral("Alarma_1"), QStringLiteral("Alarma_2"),  QStringLiteral("Alarma_3"),
            QStringLiteral("Alarma_4")};
        writer->submit({TDatabase::instrumentTable(n), columns, std::move(values), {}, {}});
        return;
    }
    QSqlQuery& query = instrumentStatement(n);
    TDatabase::run(query, values);
    query.finish();
}

void TRecorder::insertCombinedRow() {
    InstrumentModel& m = m_model;
    const int count =
        std::min<int>({m.CantidadAparatos.load() - 1, MaxInstruments, int(m.UltimoVM.size()) - 1});
    QVariantList values{textValue(TDatabase::dateToIso(m.FechaAnterior)),
                        textValue(m.HoraAnterior)};
    for (int i = 1; i <= count; ++i) {
        values << textValue(m.UltimoVM[i]) << textValue(m.UltimoSP[i]) << textValue(m.UltimoPot[i])
               << textValue(m.UltimoAL1[i]) << textValue(m.UltimoAL2[i])
               << textValue(m.UltimoAL3[i]) << textValue(m.UltimoAL4[i]);
    }
    if (ServerRowWriter* writer = m_db.rowWriter()) {
        QStringList columns{QStringLiteral("Fecha"), QStringLiteral("Hora")};
        for (int i = 1; i <= count; ++i)
            columns << TDatabase::combinedColumns(i);
        writer->submit({QStringLiteral("Combinada"), columns, std::move(values), {}, {}});
        return;
    }
    QSqlQuery& query = combinedStatement(count);
    TDatabase::run(query, values);
    query.finish();
}

void TRecorder::clearLastReadings(int n) {
    InstrumentModel& m = m_model;
    for (auto* texts : {&m.UltimoVM, &m.UltimoSP, &m.UltimoPot, &m.UltimoAL1, &m.UltimoAL2,
                        &m.UltimoAL3, &m.UltimoAL4}) {
        if (n < int(texts->size())) (*texts)[n].clear();
    }
}

void TRecorder::ActualizarTabla(int n) {
    InstrumentModel& m = m_model;
    if (n < 1 || n > MaxInstruments || n >= int(m.Paneles.size()) || n >= int(m.UltimoVM.size()))
        throw TDatabaseError(QStringLiteral("No existe el instrumento %1").arg(n));

    m.UltimoGrabado = static_cast<quint8>(n);
    const bool synchronised = m.Config.Sincronismo;
    if (!synchronised || m.InicioRonda) {
        m.FechaRegistro = m.FechaActual;
        m.HoraRegistro = m.HoraActual;
    }

    try {
        insertInstrumentRow(n); // throws: nothing stored, nothing changed
    } catch (...) {
        m_storeFailed.set(std::size_t(n));
        throw;
    }
    m_storeFailed.reset(std::size_t(n));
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
    if (!synchronised) {
        if (error) std::rethrow_exception(error);
        return;
    }

    if (m.InicioRonda && !m.PrimeraRonda) {
        try {
            insertCombinedRow();
            if (m.VentanaTablaComb && RefreshCombinedTable) RefreshCombinedTable();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        for (int i = 1; i < int(m.UltimoVM.size()); ++i)
            clearLastReadings(i);
    } else {
        if (m.InicioRonda && m.PrimeraRonda) {
            // First step of a run: the previous run's last step is not written,
            // and its values must not reach this run's first combined row.
            for (int i = 1; i < int(m.UltimoVM.size()); ++i)
                clearLastReadings(i);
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
    const StoredReading reg = currentRecord();
    if (m.VentanaGrafComb && AppendToCombinedChart) AppendToCombinedChart(n, reg);
    if (n < int(m.ChartOpen.size()) && m.ChartOpen[n] &&
        m.Gindividual[n].Actualizacion_Automatica && ActualizarGrafico)
        ActualizarGrafico(n, reg);
}
