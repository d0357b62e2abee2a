#include "instruments/instrument_setup.h"

#include "instruments/instrument_model.h"

namespace {

// A controller has no program: its program, segment and time are never read.
void setProgramReads(TAvanzadas1& a, bool on) {
    a.PCheckNProg = a.PCheckNSeg = a.PCheckTemp = on;
}

} // namespace

void prepareInstrument(InstrumentModel& model, int n) {
    const auto i = static_cast<std::size_t>(n);
    TarrayConfig& c = model.ArrayConfig[i];
    PanelState& e = model.Paneles[i];
    e = PanelState{};
    model.ContadorBarrido[i] = 0;
    e.Habilitado = c.Habilitado;
    // With the batch prompt on, recording never resumes by itself.
    if (model.Config.Pedir_Partida) c.SalvarTabla = false;
    e.Direccion = c.ID;
    e.Grabar = false;
    if (c.Tipo == ControllerType) setProgramReads(model.Avanzadas1[i], false);
}

void prepareNewInstrument(InstrumentModel& model, int n, int type) {
    const auto i = static_cast<std::size_t>(n);
    model.Paneles[i] = PanelState{};
    model.ArrayConfig[i].Tipo = static_cast<quint8>(type);
    model.ContadorBarrido[i] = 0;
    PanelState& e = model.Paneles[i];
    e.Direccion = static_cast<quint8>(n);
    e.Grabar = false;
    setProgramReads(model.Avanzadas1[i], type != ControllerType);
}
