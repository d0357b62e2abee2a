/*
 * Works out the socket paths where a recorder and its clients meet, and lays out the answer that
 * comes back. Each side derives the path on its own, so the name must come out equal on both: the
 * folder is made canonical, hashed and joined to the user id, and a change to any of these steps
 * keeps the two from meeting unless both have it.
 */
#include "status_socket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The user id keeps two users' recorders of one folder apart; the folder is
// hashed since a socket path is limited to about a hundred bytes.
QString socketName(const QString& home) {
    const QByteArray hash =
        QCryptographicHash::hash(canonicalHome(home).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
#ifdef Q_OS_UNIX
    const QString user = QString::number(::getuid());
#else
    const QString user = qEnvironmentVariable("USERNAME");
#endif
    return QStringLiteral("movira-recorder-%1-%2").arg(user, QString::fromLatin1(hash));
}

} // namespace

QString canonicalHome(const QString& home) {
    const QFileInfo info(home);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so such a folder is only made
    // absolute and tidied.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QStringList statusSocketPaths(const QString& home) {
    const QString name = socketName(home);
    QStringList paths;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) paths << QDir(runtime).filePath(name);
    const QString temporary = QDir(QDir::tempPath()).filePath(name);
    // Both folders can be the same one; its path is then listed once.
    if (!paths.contains(temporary)) paths << temporary;
    return paths;
}

std::optional<QByteArray> statusAnswerText(const QByteArray& answer, QString& why) {
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(answer, &parseError);
    if (!json.isObject()) {
        why = parseError.errorString();
        return std::nullopt;
    }
    return json.toJson(QJsonDocument::Indented);
}
