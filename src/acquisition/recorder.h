#pragma once
// TRecorder: stores the readings of the acquisition cycle in the open
// database and decides when a record is due.
//
// - recordingSchedule(): run by the main window's one-second timer after the
//   clock; sets the panels' Grabar flags (per instrument interval, or in
//   synchronised steps) and GrabacionPendiente.
// - ActualizarTabla(N): called by the poll when instrument N's record is due;
//   appends one row to N's table and, in synchronised mode, the previous
//   step's row to COMBINADA. Each row is committed when it is stored.
// - DatosAfterPost(): after every instrument row; feeds the open live charts.
//
// Everything runs on the GUI thread. On a server (TDatabase::rowWriter) a row
// is handed to the writer's thread instead and the poll goes on at once; the
// writer keeps it in a local spool while the server is away. Database errors are thrown as
// TDatabaseError and end the poll; rows already stored stay stored. A row
// that fails stays due and is tried again at the next poll, so recording
// resumes by itself once the cause (a full disk, a missing table) is gone.

#include "instruments/instrument_model.h"

#include <QSqlQuery>
#include <QString>

#include <bitset>
#include <functional>
#include <map>
#include <optional>

class TDatabase;

// One stored reading as the charts receive it (date as the user sees it).
struct StoredReading {
    QString Date, Time, VM, SP, Pot, AL1, AL2, AL3, AL4;
};

class TRecorder {
public:
    TRecorder(InstrumentModel& model, TDatabase& db);
    ~TRecorder();
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;

    // The recording schedule, once a second.
    void recordingSchedule();

    // Stores the current readings (ValorVM .. ValorAL4) as a row of
    // instrument N. Throws TDatabaseError.
    void ActualizarTabla(int n);

    // After-post step of the row of instrument UltimoGrabado.
    void DatosAfterPost();

    // ---- hooks set by the windows; each may be empty ----
    // The combined chart window is open (VentanaGrafComb): append instrument N's reading.
    std::function<void(int n, const StoredReading&)> AppendToCombinedChart;
    // ChartOpen[N] and Gindividual[N].Actualizacion_Automatica: the table
    // window's ActualizarGrafico for instrument N.
    std::function<void(int n, const StoredReading&)> ActualizarGrafico;
    // The combined table window is open (VentanaTablaComb) and a combined
    // row was stored: run its query again and go to the last row.
    std::function<void()> RefreshCombinedTable;

    // The reading of the current poll, stamped with FechaRegistro/HoraRegistro.
    StoredReading currentRecord() const;

private:
    void insertInstrumentRow(int n);
    void insertCombinedRow();
    void clearLastReadings(int n);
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
};
