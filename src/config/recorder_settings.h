#pragma once
// The [Registrador] section of Movira.ini: what only movira-recorder reads.
// The main window neither reads nor writes it (a save of the window keeps it
// as it is), so its defaults can suit a recorder without an operator.

#include <QtGlobal>

class IniFile;
class QString;

struct RecorderSettings {
    // Seconds between two tries of an instrument whose fault is latched
    // ("Reintentar"); 0: never, the latch stays until the recorder restarts.
    qint32 Reintentar = 30;
};

// The longest interval between tries the recorder takes: a day.
constexpr qint32 MaxReprobeSeconds = 86400;

RecorderSettings readRecorderSettings(const IniFile& ini);
// The section of <programDir>/MVdatos/Movira.ini (defaults when it is missing).
RecorderSettings loadRecorderSettings(const QString& programDir);
