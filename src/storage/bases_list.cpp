/*
 * Reads and writes a text list of database paths, creates databases by copying a template file,
 * and moves existing ones aside under a time-stamped name. addRecent() changes only the list in
 * memory, so writeBasesList() has to follow for the entry to last. createFromTemplate() runs
 * templateProblem() before copyTemplate(), so a template that fails the check leaves no target
 * behind. Failures are told through return values, and some functions also fill an optional reason
 * text.
 */
#include "storage/bases_list.h"

#include "storage/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// The list's bytes as text, decoded as the INI file is: UTF-8 when the bytes
// are valid UTF-8 (a leading byte-order mark is dropped), else Latin-1, so a
// list an older installation wrote in its single-byte code page keeps its
// accented paths.
QString decodeListText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding happens when the result becomes a QString, so hasError() can only be asked after
    // this line.
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// SQLite's files beside a database, named after it.
const QStringList sideSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                               QStringLiteral("-shm")};

// Taken: a file, folder or link (even a dangling one) of that name.
bool nameTaken(const QString& path) {
    // exists() follows links and is false for a dangling one, hence the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString basesListPath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Bases.lst"));
}

QString dataFolderPath(const QString& programDir) {
    return QDir(programDir).filePath(DataFolderName);
}

// A template in programDir wins over the one beside the executable. The latter is only looked up
// when an application object exists, which applicationDirPath() needs. When neither file is there,
// the programDir path is returned.
QString templatePath(const QString& programDir) {
    const QString local = QDir(programDir).filePath(QStringLiteral("Modelo.mod"));
    if (QFileInfo::exists(local) || !QCoreApplication::instance()) return local;
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Modelo.mod"));
    return QFileInfo::exists(installed) ? installed : local;
}

// The result always starts with MoreFilesEntry, so a missing, unreadable or empty file gives a
// list of just that entry.
QStringList readBasesList(const QString& path) {
    QStringList items;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = decodeListText(file.readAll());
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Only the line ending is cut; other spaces stay, as they may belong to the path.
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
            if (!line.trimmed().isEmpty()) items << line;
        }
    }
    if (items.isEmpty() || items.first() != MoreFilesEntry) items.prepend(MoreFilesEntry);
    return items;
}

// QSaveFile writes to a temporary file and replaces the list at commit(). An earlier write error
// makes commit() return false and leaves the old list untouched, so the single writes need no
// check.
bool writeBasesList(const QString& path, const QStringList& items) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const QString& item : items)
        file.write(item.toUtf8() + "\r\n");
    return file.commit();
}

// Returns true only when items changed. A path already listed, compared without regard to case, or
// one that does not contain DataFolderName gives false.
bool addRecent(QStringList& items, const QString& path) {
    const QString upper = path.toUpper();
    for (const QString& item : std::as_const(items)) {
        if (item.toUpper() == upper) return false;
    }
    if (!upper.contains(DataFolderName.toUpper())) return false;
    items << path;
    return true;
}

QString newDatabaseName(const QString& folder, const QString& name) {
    QString path = folder;
    // Qt paths may end in '/' even where the native separator differs, so both are accepted:
    // "C:/datos/" and "horno" give "C:/datos/horno.mdb".
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QDir::separator()))
        path += QDir::separator();
    path += name;
    if (!path.contains(QStringLiteral(".mdb"))) path += QStringLiteral(".mdb");
    return path;
}

CopyResult copyTemplate(const QString& templateFile, const QString& target) {
    if (!QFileInfo(templateFile).isFile()) return CopyResult::TemplateMissing;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) return CopyResult::Failed;
    if (!QFile::copy(templateFile, target)) return CopyResult::Failed;
    // The copy inherits the template's permissions; without this a read-only template would
    // produce a database its owner cannot write to.
    QFile copy(target);
    copy.setPermissions(copy.permissions() | QFile::ReadOwner | QFile::WriteOwner);
    return CopyResult::Copied;
}

// nullopt means the template passed. reason is filled only for TemplateInvalid, with the text of
// the error checkFile() threw; a missing file leaves it as it was.
std::optional<CopyResult> templateProblem(const QString& templateFile, QString* reason) {
    if (!QFileInfo(templateFile).isFile()) return CopyResult::TemplateMissing;
    try {
        TDatabase::checkFile(templateFile);
    } catch (const TDatabaseError& e) {
        if (reason) *reason = e.text();
        return CopyResult::TemplateInvalid;
    }
    return std::nullopt;
}

CopyResult createFromTemplate(const QString& templateFile, const QString& target, QString* reason) {
    if (const auto problem = templateProblem(templateFile, reason)) return *problem;
    return copyTemplate(templateFile, target);
}

// Returns the backup's path, or an empty string with the cause in reason. The database and its
// side files move together or, on failure, are moved back.
QString renameToBackup(const QString& file, const QDateTime& now, QString* reason) {
    const auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return QString();
    };
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) return fail(QStringLiteral("el archivo no existe"));
    QStringList sides; // the side files there are
    for (const QString& suffix : sideSuffixes) {
        if (nameTaken(file + suffix)) sides << suffix;
    }
    const QString stamp = file + QLatin1Char('.') + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString why = QStringLiteral("todos los nombres de copia están ocupados");
    for (int attempt = 0; attempt < BackupNameTries; ++attempt) {
        const QString backup = stamp + (attempt ? QStringLiteral("-%1").arg(attempt) : QString()) +
                               QStringLiteral(".bak");
        // SQLite finds side files by the database's name plus a suffix, so a backup name is usable
        // only if those names are free too.
        bool free = !nameTaken(backup);
        for (const QString& suffix : sides)
            free = free && !nameTaken(backup + suffix);
        if (!free) continue;
        // QFile::rename never replaces an existing file; a name taken since the
        // check above only costs this attempt.
        QFile main(file);
        // Nothing has moved yet if this fails, so trying the next name is harmless; why keeps the
        // latest error in case all attempts run out.
        if (!main.rename(backup)) {
            why = main.errorString();
            continue;
        }
        QStringList moved;
        for (const QString& suffix : sides) {
            QFile side(file + suffix);
            if (!side.rename(backup + suffix)) {
                why = side.errorString();
                break;
            }
            moved << suffix;
        }
        // Only the suffixes in moved need undoing. After an undo the function gives up instead of
        // trying another name.
        if (moved.size() == sides.size()) return backup;
        // A database apart from its journal is worse than no backup: undo.
        for (const QString& suffix : moved)
            QFile::rename(backup + suffix, file + suffix);
        QFile::rename(backup, file);
        return fail(why);
    }
    return fail(why);
}
