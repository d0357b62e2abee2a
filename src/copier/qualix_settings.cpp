/*
 * Finds the copier's settings file and turns two of its keys into folder paths. The directory from
 * folder is meant to be passed to read, which locates the file with findFile, loads it through
 * ProfileFile and requires both values. Each failure writes its line to *problem before returning
 * nothing, so problem must not be null.
 */
#include "copier/qualix_settings.h"

#include "copier/profile_file.h"

#include <QDir>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString QualixSettings::folder() {
    // A variable that is set but empty counts as not set.
    const QString overridden = qEnvironmentVariable("QUALIX_INI_DIR");
    if (!overridden.isEmpty()) return overridden;
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    // The call returns 0 on failure and the size it needs when the buffer is too short, so just a
    // length in this range means the buffer holds the path.
    if (length > 0 && length <= MAX_PATH)
        return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length)));
    return QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot"));
#else
    return QStringLiteral("/etc");
#endif
}

QString QualixSettings::findFile(const QString& dir) {
    const QDir folder(dir);
    const QString exact = folder.filePath(SettingsFileName);
    // The exact spelling wins when several exist side by side; a folder of that name is passed
    // over.
    if (QFileInfo(exact).isFile()) return exact;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.compare(SettingsFileName, Qt::CaseInsensitive) == 0) return folder.filePath(name);
    }
    return {};
}

std::optional<QualixSettings> QualixSettings::read(const QString& dir, QString* problem) {
    const QString path = findFile(dir);
    if (path.isEmpty()) {
        *problem = QStringLiteral("no se encontró %1 en %2")
                       .arg(SettingsFileName, QDir::toNativeSeparators(dir));
        return std::nullopt;
    }
    ProfileFile file;
    QString reason;
    if (file.load(path, &reason) != ProfileFile::LoadResult::Loaded) {
        *problem =
            QStringLiteral("no se pudo leer %1: %2").arg(QDir::toNativeSeparators(path), reason);
        return std::nullopt;
    }
    const QString section = QStringLiteral("archivos");
    QualixSettings settings{file.value(section, QStringLiteral("fuente")),
                            file.value(section, QStringLiteral("destino"))};
    // Both keys are tested before returning, so one message can name the two, joined by "ni".
    QStringList missing;
    if (settings.fuente.isEmpty()) missing << QStringLiteral("\"fuente\"");
    if (settings.destino.isEmpty()) missing << QStringLiteral("\"destino\"");
    if (!missing.isEmpty()) {
        *problem = QStringLiteral("%1 no indica %2 en la sección [archivos]")
                       .arg(QDir::toNativeSeparators(path), missing.join(QStringLiteral(" ni ")));
        return std::nullopt;
    }
    return settings;
}
