#pragma once
// TRecorder: stores the readings of the acquisition cycle in the open
// database and decides when a record is due.
//
// - recordingSchedule(): run by the session's one-second tick; sets the
//   panels' Grabar flags (per instrument interval, or in synchronised steps)
//   and GrabacionPendiente.
// - ActualizarTabla(N, reading): the session hands it a due reading of
//   instrument N; it appends one row to N's table and, in synchronised mode,
//   the previous step's row to COMBINADA. Each row is committed when it is
//   stored.
// - recorded / combinedRecorded: what was stored, as values, for the windows
//   that follow the recording (through the session's signals of the same names).
//
// Everything runs on the GUI thread. On a server (TDatabase::rowWriter) a row
// is handed to the writer's thread instead and the poll goes on at once; the
// writer keeps it in a local spool while the server is away. In a file that
// movira-recorder shares with readers (TDatabase::heldRows) a row that meets
// a reader waits in memory, in order, and the poll goes on. Database errors are thrown as
// TDatabaseError and end the poll; rows already stored stay stored. A row
// that fails stays due and is tried again at the next poll, so recording
// resumes by itself once the cause (a full disk, a missing table) is gone.

#include "instruments/instrument_model.h"
#include "instruments/stored_reading.h"

#include <QObject>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <bitset>
#include <map>
#include <optional>

class TDatabase;

class TRecorder : public QObject {
    Q_OBJECT
public:
    TRecorder(InstrumentModel& model, TDatabase& db, QObject* parent = nullptr);
    ~TRecorder() override;
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // The recording schedule, once a second.
    void recordingSchedule();

    // Stores reading as a row of instrument N: under its own stamp, or in a
    // synchronised step under the step's stamp. Throws TDatabaseError; when
    // the instrument's row itself fails nothing is stored and its record
    // stays due.
    void ActualizarTabla(int n, const StoredReading& reading);

Q_SIGNALS:
    // The row of instrument n was stored (or handed to the server's writer),
    // exactly as stored. A slot may throw: the error reaches the poll after
    // the synchronised step is complete.
    void recorded(int n, const StoredReading& row);
    // A combined row was stored.
    void combinedRecorded();

private:
    // After-post step of a stored row: the windows that follow it hear of it.
    void DatosAfterPost(int n, const StoredReading& row);
    void advanceStep(int n, const StoredReading& row);
    void insertInstrumentRow(int n, const StoredReading& row);
    void insertCombinedRow();
    void storeRow(QSqlQuery& query, const QVariantList& values);
    void clearLastReadings();
    void forgetStatements();
    bool storeFailed(int n) const;
    QSqlQuery& instrumentStatement(int n);
    QSqlQuery& combinedStatement(int count);

    InstrumentModel& m_model;
    TDatabase& m_db;
    int m_closeListener = 0;
    // Prepared once per connection: one INSERT per instrument table, and the
    // combined INSERT for the current number of instruments.
    std::map<int, QSqlQuery> m_insertInstrument;
    std::optional<QSqlQuery> m_insertCombined;
    int m_combinedCount = 0;
    // Instruments whose last row could not be stored (table gone, disk full
    // ...). Their record stays due and is retried at every poll, but a
    // synchronised step does not wait for it, so the others go on recording.
    std::bitset<MaxInstruments + 1> m_storeFailed;
    // Stamp of the synchronised step being stored, and of the previous one.
    QString FechaRegistro, HoraRegistro;
    QString FechaAnterior, HoraAnterior;
    // Each instrument's readings in the previous step: the combined row.
    std::array<StoredReading, MaxInstruments + 1> m_lastStep;
};
