#pragma once
// The copy itself: every configuration file ("*.ini") of one installation's
// data folder into another's, replacing same-named files without a question.
// Each file goes to a temporary name in the destination first and is renamed
// over the old one only when it is complete, so a copy that fails part-way
// leaves the old file whole and no half-written file behind.

#include <QFileInfoList>
#include <QString>
#include <QStringList>

// The data folder's name: all the copier has in common with the main program.
inline const QString DataFolderName = QStringLiteral("MVdatos");

class ConfigCopier {
public:
    // fuente and destino are the folders holding the data folders.
    ConfigCopier(const QString& fuente, const QString& destino);

    QString sourceFolder() const { return source_; }           // fuente/MVdatos
    QString destinationFolder() const { return destination_; } // destino/MVdatos

    // The files to copy: the regular files of the source data folder whose
    // names end in ".ini" in any letter case, by name. Folders, and anything
    // of another extension (databases, the recent-database list), never are.
    // Empty when the folder is missing or the destination is the same folder.
    QFileInfoList filesToCopy() const;

    // Creates the destination data folder when missing and copies every file
    // of filesToCopy(), going on after a failure. Returns one line per file
    // that could not be copied (or one for a folder that could not be made).
    QStringList copyAll() const;

    // Copies source to target through a temporary file beside target, keeping
    // the source's modification time. On failure target is as it was, no
    // temporary file remains and *reason says why.
    static bool copyFile(const QString& source, const QString& target, QString* reason);

private:
    QString source_;
    QString destination_;
};
