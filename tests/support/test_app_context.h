#pragma once
// What a window of the program is handed (AppContext), built for a test: a
// model with a number of instruments, an unopened serial link, a session, a
// closed database, the recorder and the window registry, all owned here.

#include "acquisition/acquisition_session.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/event_journal.h"

struct TestAppContext {
    explicit TestAppContext(int instruments = 2) {
        model.CantidadAparatos = static_cast<quint8>(instruments + 1);
        model.ActualizarMemoria();
        for (int n = 1; n <= instruments; ++n)
            model.ArrayConfig[static_cast<std::size_t>(n)] = InstrumentModel::defaultArrayConfig(n);
    }

    InstrumentModel model;
    TMoviraComm link;
    AcquisitionSession session{model, link};
    TDatabase database;
    TRecorder recorder{model, database};
    WindowRegistry windows;
    EventJournal journal{database};
    AppContext context{model, link, session, database, recorder, windows, journal};
};
