#pragma once
// The settings of a program folder as every acquisition driver reads them (the
// main window, a recorder without windows): Movira.ini into the model, and the
// folder's "Puertos" section for the COM names of the link. One source, so
// that a recorder polls and records exactly as the program with the same file.

#include <QString>
#include <QStringList>

class InstrumentModel;
class TMoviraComm;

// Reads <programDir>/MVdatos/Movira.ini into model (RutaIni set to it) and
// maps the link's COM names through the same folder. Never throws: a missing
// file gives the defaults. What is worth telling the user goes to warnings.
void loadProgramSettings(InstrumentModel& model, TMoviraComm& link, const QString& programDir,
                         QStringList* warnings = nullptr);

// Every configured instrument's run-time state from its settings, as the
// instruments window prepares it when it builds the panels.
void prepareInstruments(InstrumentModel& model);
