#include "config/recorder_settings.h"

#include "config/config_file.h"
#include "config/ini_file.h"

#include <QString>

namespace {

const QString Section = QStringLiteral("Registrador");

} // namespace

RecorderSettings readRecorderSettings(const IniFile& ini) {
    const RecorderSettings d;
    RecorderSettings s;
    s.Reintentar = ini.readInteger(Section, QStringLiteral("Reintentar"), d.Reintentar);
    // A value out of range is no setting: the default, as a missing key.
    if (s.Reintentar < 0 || s.Reintentar > MaxReprobeSeconds) s.Reintentar = d.Reintentar;
    return s;
}

RecorderSettings loadRecorderSettings(const QString& programDir) {
    return readRecorderSettings(IniFile(iniPathFor(programDir)));
}
