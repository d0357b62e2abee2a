/*
 * Puts a finished file in place of another. replaceFile reserves a uniquely named temporary file
 * beside the target, lets the caller's fill function write it by name, then gives it its
 * permissions and renames it over the target. The order matters: permissions come before the
 * rename, and each exit before the rename removes the temporary file.
 */
#include "config/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

QString cannotWrite(const QString& path, const QString& reason) {
    QString text =
        QStringLiteral("No se puede escribir el archivo: %1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
    return text;
}

#ifdef Q_OS_UNIX
// The creation mask without changing it: Linux tells it in /proc; elsewhere
// it is set and put back at once.
mode_t creationMask() {
    // A line "Umask:" followed by 0022 is cut after the label and read as octal, giving 022, so a
    // new file gets 0666 & ~022 = 0644. If the file or the line is absent, the umask() pair below
    // answers instead.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
#endif

// The temporary file is made private (0600); the finished file gets the mode
// any program gives a new file (0666 less the umask), or the mode of the file
// it replaces.
void giveUsualMode(const QString& temporary, const QFileInfo& target) {
#ifdef Q_OS_UNIX
    struct stat old {};
    mode_t mode = 0666 & ~creationMask();
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0)
        mode = old.st_mode & 07777;
    ::chmod(QFile::encodeName(temporary).constData(), mode);
#else
    Q_UNUSED(temporary);
    Q_UNUSED(target);
#endif
}

} // namespace

QString replaceFile(const QString& path, const std::function<FillResult(const QString& temporary)>& fill,
                    bool* written) {
    if (written) *written = false;
    const QFileInfo target(path);
    if (path.isEmpty() || target.isDir())
        return cannotWrite(path, QStringLiteral("No es un archivo."));
    // For "informe.pdf" the name is like ".informe.pdf.Ab12Cd.part": Qt fills in the XXXXXX so
    // that no existing file is reused.
    QTemporaryFile reserve(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!reserve.open()) return cannotWrite(path, reserve.errorString());
    const QString temporary = reserve.fileName();
    reserve.close();
    // From here the cleanup belongs to discard(), since the file outlives this object's handle and
    // is either renamed or removed by name.
    reserve.setAutoRemove(false);
    const auto discard = [&temporary] { QFile::remove(temporary); };

    FillResult result = FillResult::Failed;
    try {
        result = fill(temporary);
    } catch (...) {
        discard();
        throw;
    }
    if (result == FillResult::Nothing) {
        discard();
        return {};
    }
    // An empty file counts as a failure even when fill reports Written, so it cannot replace a
    // good older one.
    if (result == FillResult::Failed || QFileInfo(temporary).size() <= 0) {
        discard();
        return cannotWrite(path, {});
    }
    giveUsualMode(temporary, target);
    std::error_code error;
    // This rename replaces an existing destination, which QFile::rename refuses to do.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        discard();
        return cannotWrite(path, QString::fromLocal8Bit(error.message()));
    }
    if (written) *written = true;
    return {};
}
