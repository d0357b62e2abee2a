#pragma once
// The instrument models the benchmarks poll: `count` programmers at addresses
// 1..count of movira-sim, every value on and display 2 with its own range
// register, so that one poll makes all fourteen reads.

#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"

#include <QString>

// For polls made directly (Consultar): panels enabled with their addresses.
inline void preparePolledProgrammers(InstrumentModel& m, int count) {
    m.CantidadAparatos = count + 1;
    m.ActualizarMemoria();
    for (int n = 1; n <= count; ++n) {
        m.Paneles[std::size_t(n)].Direccion = quint8(n);
        m.Paneles[std::size_t(n)].Habilitado = true;
        m.Avanzadas1[std::size_t(n)].FueraRango2 = 4130;
    }
}

// For a session that opens the port itself: the configuration as the program
// reads it from its file, then each instrument set up from it.
inline void prepareSessionProgrammers(InstrumentModel& m, int count, const QString& device,
                                      int scanTime) {
    m.Config.Puerto = device;
    m.Config.TiempoScan = scanTime;
    m.Config.Pedir_Partida = false;
    m.CantidadAparatos = count + 1;
    m.ActualizarMemoria();
    for (int n = 1; n <= count; ++n) {
        TarrayConfig& c = m.ArrayConfig[std::size_t(n)];
        c.Habilitado = true;
        c.ID = quint8(n);
        c.Tipo = ProgrammerType;
        prepareInstrument(m, n);
        m.Avanzadas1[std::size_t(n)].FueraRango2 = 4130;
    }
}
