#pragma once
// What a run changes: the state the poll, the fault latch and the recording
// schedule keep between polls. The type of each group says which thread may
// touch it: SharedWithWorker holds atomics that the acquisition worker reads
// at any time; ModelThreadState is the model's own thread's (the GUI thread's
// in the program), which the worker reaches only through its hand-overs.

#include "instruments/link_types.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <vector>

// Run-time state of an instrument that its panel shows and the poll uses.
struct PanelState {
    quint8 Direccion = 0;
    bool EnFalla = false;
    bool Habilitado = false;
    bool Grabar = false;
    QString NombrePartida;
};

// Single words the worker reads between its hand-overs, from any thread.
struct SharedWithWorker {
    // Instrument count plus one: 1 = none, 21 = twenty.
    std::atomic<quint8> CantidadAparatos{1};
    std::atomic<bool> Adquiriendo{false};
    std::atomic<bool> GrabacionPendiente{false};
    std::atomic<quint16> AparatoConsultado{0};
};

// Only the model's thread reads or writes these.
struct ModelThreadState {
    // Per instrument, CantidadAparatos + 1 elements.
    std::vector<PanelState> Paneles;
    std::vector<qint32> ContadorBarrido;

    TPortState EstadoPuerto; // result of the last OpenPort/ClosePort
    // Failures counted in the poll in progress; 0 between polls.
    quint8 ErroresConsulta = 0;
    // The scale of the last good sensor reads, kept for a poll whose sensor
    // read fails.
    qint32 Divisor1 = 1, Divisor2 = 1;
    quint8 Decimales1 = 0, Decimales2 = 0;

    // The synchronised recording steps.
    qint32 ContadorSinc = 0;
    bool InicioRonda = true;
    bool PrimeraRonda = false;
    // The configuration is being read (windows hold back their updates).
    bool CargandoConfig = false;
};

struct RunState : SharedWithWorker, ModelThreadState {};
