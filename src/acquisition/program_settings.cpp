/*
 * Fills the model from the ini file, then readies each instrument's run-time state.
 */
#include "acquisition/program_settings.h"

#include "config/config_file.h"
#include "instruments/instrument_model.h"
#include "instruments/instrument_setup.h"

void loadProgramSettings(InstrumentModel& model, const QString& programDir, QStringList* warnings) {
    model.RutaIni = iniPathFor(programDir);
    CargarIni(model, warnings);
}

void prepareInstruments(InstrumentModel& model) {
    model.ActualizarMemoria();
    const int count = model.CantidadAparatos.load();
    // The count is one more than the highest instrument: 4 prepares 1 to 3.
    for (int n = 1; n < count; ++n)
        prepareInstrument(model, n);
    model.CargandoConfig = false;
}
