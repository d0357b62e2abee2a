#pragma once
// The run-time state of an instrument that the poll depends on, prepared from
// its settings. The instruments window runs these when it builds a panel; the
// command-line tool and a recorder without windows run them with no panel.

class InstrumentModel;

// Instrument N as configured, when the panels are built (start-up, database
// switch): a fresh run-time state, the bus address from ID, enabled as set,
// recording off when every recording must be started with a batch name, no
// record due, its interval counted from zero, and no program displays read
// from a controller.
void prepareInstrument(InstrumentModel& model, int n);

// Instrument N just added by the user, of type type: a fresh run-time state,
// disabled, at bus address N, no record due; a programmer reads its program
// displays, a controller does not.
void prepareNewInstrument(InstrumentModel& model, int n, int type);
