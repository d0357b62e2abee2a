#include "acquisition/recorder.h"

#include "instruments/reading_catalog.h"
#include "storage/database.h"
#include "storage/held_row_queue.h"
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

TRecorder::TRecorder(InstrumentModel& model, TDatabase& db, QObject* parent)
    : QObject(parent), m_model(model), m_db(db) {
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

void TRecorder::insertInstrumentRow(int n, const StoredReading& row) {
    const QString& batch = m_model.Paneles[n].NombrePartida;
    QVariantList values{textValue(TDatabase::dateToIso(row.Date)),
                        textValue(row.Time),
                        textValue(row.VM),
                        batch.isEmpty() ? QVariant() : QVariant(batch),
                        textValue(row.SP),
                        textValue(row.Pot),
                        textValue(row.AL1),
                        textValue(row.AL2),
                        textValue(row.AL3),
                        textValue(row.AL4)};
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
    storeRow(query, values);
}

void TRecorder::insertCombinedRow() {
    const int count = std::clamp(m_model.CantidadAparatos.load() - 1, 0, MaxInstruments);
    QVariantList values{textValue(TDatabase::dateToIso(FechaAnterior)), textValue(HoraAnterior)};
    for (int i = 1; i <= count; ++i) {
        const StoredReading& last = m_lastStep[std::size_t(i)];
        for (const ReadingCatalog::Reading& r : ReadingCatalog::Readings)
            values << textValue(last.*r.text);
    }
    if (ServerRowWriter* writer = m_db.rowWriter()) {
        QStringList columns{QStringLiteral("Fecha"), QStringLiteral("Hora")};
        for (int i = 1; i <= count; ++i)
            columns << TDatabase::combinedColumns(i);
        writer->submit({QStringLiteral("Combinada"), columns, std::move(values), {}, {}});
        return;
    }
    QSqlQuery& query = combinedStatement(count);
    storeRow(query, values);
}

// A file the recorder shares with readers keeps a row that meets one, and
// every row after it, until the reader lets go; the poll goes on.
void TRecorder::storeRow(QSqlQuery& query, const QVariantList& values) {
    if (HeldRowQueue* held = m_db.heldRows()) {
        held->store(query, values);
        return;
    }
    TDatabase::run(query, values);
    query.finish();
}

void TRecorder::clearLastReadings() {
    m_lastStep.fill(StoredReading{});
}

void TRecorder::ActualizarTabla(int n, const StoredReading& reading) {
    InstrumentModel& m = m_model;
    if (n < 1 || n > MaxInstruments || n >= int(m.Paneles.size()))
        throw TDatabaseError(QStringLiteral("No existe el instrumento %1").arg(n));

    const bool synchronised = m.Config.Sincronismo;
    if (!synchronised || m.InicioRonda) {
        FechaRegistro = reading.Date;
        HoraRegistro = reading.Time;
    }
    StoredReading row = reading;
    row.Date = FechaRegistro;
    row.Time = HoraRegistro;

    try {
        insertInstrumentRow(n, row); // throws: nothing stored, nothing changed
    } catch (...) {
        m_storeFailed.set(std::size_t(n));
        throw;
    }
    m_storeFailed.reset(std::size_t(n));
    // The row is stored: whatever fails below must not make the poll store it twice.
    m.Paneles[n].Grabar = false;

    // Steps after the stored row run to the end even when a window or the
    // combined row fails, so the step state stays right; the first error is
    // passed on afterwards.
    std::exception_ptr error;
    try {
        DatosAfterPost(n, row);
    } catch (...) {
        error = std::current_exception();
    }
    if (synchronised) {
        try {
            advanceStep(n, row);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

// A synchronised step: the first row of a new step writes the previous
// step's combined row; every row becomes part of the step being stored.
void TRecorder::advanceStep(int n, const StoredReading& row) {
    InstrumentModel& m = m_model;
    std::exception_ptr error;
    if (m.InicioRonda && !m.PrimeraRonda) {
        try {
            insertCombinedRow();
            Q_EMIT combinedRecorded();
        } catch (...) {
            error = std::current_exception();
        }
        clearLastReadings();
    } else {
        // First step of a run: the previous run's last step is not written,
        // and its values must not reach this run's first combined row.
        if (m.InicioRonda && m.PrimeraRonda) clearLastReadings();
        m.PrimeraRonda = false;
    }
    m.InicioRonda = false;
    FechaAnterior = FechaRegistro;
    HoraAnterior = HoraRegistro;
    m_lastStep[std::size_t(n)] = row;
    if (error) std::rethrow_exception(error);
}

void TRecorder::DatosAfterPost(int n, const StoredReading& row) {
    Q_EMIT recorded(n, row);
}
