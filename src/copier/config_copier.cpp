#include "copier/config_copier.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <array>

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

ConfigCopier::ConfigCopier(const QString& fuente, const QString& destino)
    : source_(QDir(fuente).filePath(DataFolderName)),
      destination_(QDir(destino).filePath(DataFolderName)) {}

QFileInfoList ConfigCopier::filesToCopy() const {
    const QDir source(source_);
    if (!source.exists()) return {};
    // Copying a folder onto itself would only rewrite each file.
    const QString destination = QFileInfo(destination_).canonicalFilePath();
    if (!destination.isEmpty() && destination == QFileInfo(source_).canonicalFilePath()) return {};
    QFileInfoList files;
    // QDir::Files leaves folders out; the extension matches in any letter
    // case, as on the system the configuration files come from.
    for (const QFileInfo& info :
         source.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (info.suffix().compare(QStringLiteral("ini"), Qt::CaseInsensitive) == 0 && info.isFile())
            files << info;
    }
    return files;
}

QStringList ConfigCopier::copyAll() const {
    const QFileInfoList files = filesToCopy();
    if (files.isEmpty()) return {};
    if (!QDir().mkpath(destination_) || !QFileInfo(destination_).isDir())
        return {QStringLiteral("no se pudo crear la carpeta %1").arg(native(destination_))};
    QStringList failures;
    const QDir destination(destination_);
    for (const QFileInfo& file : files) {
        QString reason;
        const QString target = destination.filePath(file.fileName());
        if (!copyFile(file.filePath(), target, &reason))
            failures << QStringLiteral("no se pudo copiar %1 a %2: %3")
                            .arg(native(file.filePath()), native(destination_), reason);
    }
    return failures;
}

bool ConfigCopier::copyFile(const QString& source, const QString& target, QString* reason) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = in.errorString();
        return false;
    }
    if (QFileInfo(target).isDir()) {
        *reason = QStringLiteral("%1 es una carpeta").arg(native(target));
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *reason = out.errorString();
        return false;
    }
    // Read until the read itself says the end: files of some file systems
    // report a size of 0 and still have content.
    std::array<char, 65536> buffer;
    for (;;) {
        const qint64 n = in.read(buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            *reason = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (out.write(buffer.data(), n) != n) {
            *reason = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    // The shell copy this replaces kept the time; a failure here loses nothing.
    // Written out first, or the last buffered write would stamp the time again.
    out.flush();
    out.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    if (!out.commit()) {
        *reason = out.errorString();
        return false;
    }
    return true;
}
