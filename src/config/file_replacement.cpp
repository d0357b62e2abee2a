#include "config/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace {

QString cannotWrite(const QString& path, const QString& reason) {
    QString text =
        QStringLiteral("No se puede escribir el archivo: %1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
    return text;
}

} // namespace

QString replaceFile(const QString& path, const std::function<FillResult(const QString& temporary)>& fill,
                    bool* written) {
    if (written) *written = false;
    const QFileInfo target(path);
    if (path.isEmpty() || target.isDir())
        return cannotWrite(path, QStringLiteral("No es un archivo."));
    QTemporaryFile reserve(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!reserve.open()) return cannotWrite(path, reserve.errorString());
    const QString temporary = reserve.fileName();
    reserve.close();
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
    if (result == FillResult::Failed || QFileInfo(temporary).size() <= 0) {
        discard();
        return cannotWrite(path, {});
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        discard();
        return cannotWrite(path, QString::fromLocal8Bit(error.message()));
    }
    if (written) *written = true;
    return {};
}
