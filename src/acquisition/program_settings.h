#pragma once
// The settings of a program folder as every acquisition driver reads them (the
// main window, a recorder without windows): Movira.ini into the model, whose
// RutaIni also names the folder whose "Puertos" section maps the COM names when
// the session opens the line. One source, so that a recorder polls and records
// exactly as the program with the same file.

#include <QString>
#include <QStringList>

class InstrumentModel;

// Reads <programDir>/MVdatos/Movira.ini into model (RutaIni set to it). Never
// throws: a missing file gives the defaults. What is worth telling the user
// goes to warnings.
void loadProgramSettings(InstrumentModel& model, const QString& programDir,
                         QStringList* warnings = nullptr);

// Every configured instrument's run-time state from its settings, as the
// instruments window prepares it when it builds the panels.
void prepareInstruments(InstrumentModel& model);
