#pragma once
// The copier's settings file "Qualix.ini": where it is looked up and the two
// folders its section "archivos" names. The file is only read.

#include <QString>

#include <optional>

inline const QString SettingsFileName = QStringLiteral("Qualix.ini");

struct QualixSettings {
    QString fuente;  // the folder holding the source data folder
    QString destino; // the folder holding the destination data folder

    // The folder the file is looked up in: the environment variable
    // QUALIX_INI_DIR when set, else the system's folder for such files (/etc,
    // or the Windows directory on Windows).
    static QString folder();
    // The settings file in dir: "Qualix.ini", or a file of that name in another
    // letter case (where it came from, names ignore case). Empty when none.
    static QString findFile(const QString& dir);
    // Reads "fuente" and "destino" of section "archivos" from the file in dir.
    // A missing or unreadable file, or a key that is missing or empty, gives
    // nothing and one line saying why in *problem: with an empty value the
    // data folder would be the one at the root of the file system.
    static std::optional<QualixSettings> read(const QString& dir, QString* problem);
};
