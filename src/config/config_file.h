#pragma once
// Loading and saving the whole configuration (MVdatos/Movira.ini) into the
// instrument model.

#include <QString>
#include <QStringList>

class InstrumentModel;

// Loads every setting from model.RutaIni. A missing or unreadable file gives
// the defaults; never throws. Problems worth telling the user (an unreadable
// file, an instrument count out of range) are added to warnings when given.
void CargarIni(InstrumentModel& model, QStringList* warnings = nullptr);

// Loads the settings of instrument n from the file at path into the
// per-instrument records. An empty path reads nothing: every field takes its
// default (how a newly added instrument starts).
void granini(InstrumentModel& model, int n, const QString& path);

// Writes the whole configuration to model.RutaIni. Throws std::runtime_error
// (message in Spanish, naming the file) when the file cannot be written; the
// model is left untouched.
void SalvarIni(const InstrumentModel& model);

// The configuration file of a program folder: <dir>/MVdatos/Movira.ini.
QString iniPathFor(const QString& programDir);
// The program folder of such a configuration file (two levels up); empty for
// an empty path.
QString programDirFor(const QString& iniPath);
