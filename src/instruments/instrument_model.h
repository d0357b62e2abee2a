#pragma once
// The shared instrument model: the settings the configuration file holds
// (StoredSettings) and the state a run changes (RunState). One InstrumentModel
// object is owned by the main window (or a tool) and passed by reference to
// whoever needs it. Windows keep their own state; nothing here points at one.
//
// Instruments are numbered 1..20; element 0 of every per-instrument array is
// never used and loops run from 1 to CantidadAparatos - 1.

#include "instruments/run_state.h"
#include "instruments/settings_records.h"

#include <QString>

class InstrumentModel : public StoredSettings, public RunState {
public:
    InstrumentModel();

    // Resizes every per-instrument array to CantidadAparatos + 1 elements,
    // keeping existing elements; new elements take their defaults.
    void ActualizarMemoria();

    // Number of configured instruments (CantidadAparatos - 1).
    int instrumentCount() const { return CantidadAparatos.load() - 1; }

    // Every setting of instrument N at its default (title, bus address).
    static TarrayConfig defaultArrayConfig(int n);
    // Instrument n's combined chart choices: its measured value in a colour of its own.
    static TGcombinada defaultGcombinada(int n);
};

// Short date format used everywhere the program shows or stamps a date.
inline const QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
inline const QString TimeFormat = QStringLiteral("hh:mm:ss");
