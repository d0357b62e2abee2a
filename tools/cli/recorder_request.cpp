/*
 * Sends one request line over a local socket and gathers the answer until the recorder closes the
 * connection or the time runs out. askRecorder tries the paths of statusSocketPaths in order and
 * stops at the first that accepts a connection, even if its answer turns out empty.
 */
#include "recorder_request.h"

#include "status_socket.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStringList>

namespace {

// The whole answer: the recorder closes the connection after it. Empty when
// nobody answers on path.
QByteArray ask(const QString& path, const QString& request, int timeoutMs, bool& connected) {
    QLocalSocket socket;
    socket.connectToServer(path);
    connected = socket.waitForConnected(timeoutMs);
    if (!connected) return {};
    socket.write(request.toUtf8() + '\n');
    socket.flush();
    QByteArray answer;
    // Reading gets a fresh timeout after the one for connecting, so 3000 can mean nearly 6 seconds
    // on one path. On expiry the part received so far is returned.
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(deadline.remainingTime()));
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

} // namespace

RecorderAnswer askRecorder(const QString& home, const QString& request, int timeoutMs) {
    for (const QString& path : statusSocketPaths(home)) {
        bool connected = false;
        QByteArray text = ask(path, request, timeoutMs, connected);
        if (connected) return {true, path, text};
    }
    return {};
}

QString noRecorderText(const QString& home) {
    return QStringLiteral("no hay ningún registrador en marcha para %1 (movira-recorder "
                          "--home %1; se buscó en %2)")
        .arg(canonicalHome(home), statusSocketPaths(home).join(QStringLiteral(", ")));
}
