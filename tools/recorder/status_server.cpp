#include "status_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
constexpr int ProbeTimeoutMs = 500;
// A client that sends no request within this gets the status.
constexpr int RequestWaitMs = 300;
// A request is one short line; anything longer is no client of ours.
constexpr qint64 MaxRequestBytes = 256;

const char* const AnsweredProperty = "moviraAnswered";

// The connecting process runs as this user: the socket's mode keeps other
// users out, but root passes it, and a reset must come from the recorder's own user.
bool ownUser(const QLocalSocket& socket) {
#ifdef Q_OS_LINUX
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

QJsonObject errorAnswer(const QString& text) {
    return {{QStringLiteral("error"), text}};
}

} // namespace

StatusServer::StatusServer(Provider provider, QObject* parent)
    : QObject(parent), m_provider(std::move(provider)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &StatusServer::accept);
}

StatusServer::~StatusServer() {
    m_server->close(); // removes the socket file
}

StatusServer::Listen StatusServer::listen(const QString& path) {
    // Asked first: with access options Qt binds in a folder of its own and
    // renames the socket into place, which would take over a live socket.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(ProbeTimeoutMs)) return Listen::InUse;
    // A socket file left by a recorder that was killed answers nobody.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_error = m_server->errorString();
        return Listen::Failed;
    }
    // Qt makes the user's own socket rwx; read and write are all a client needs.
    QFile::setPermissions(m_server->fullServerName(), QFile::ReadOwner | QFile::WriteOwner);
    return Listen::Ok;
}

QString StatusServer::path() const {
    return m_server->fullServerName();
}

void StatusServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!ownUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        QTimer::singleShot(RequestWaitMs, socket, [this, socket] {
            if (!socket->property(AnsweredProperty).toBool()) reply(socket, m_provider());
        });
        serve(socket); // a request may have come with the connection
    }
}

void StatusServer::serve(QLocalSocket* socket) {
    if (socket->property(AnsweredProperty).toBool()) return;
    if (socket->canReadLine()) {
        reply(socket, answerTo(QString::fromUtf8(socket->readLine(MaxRequestBytes)).trimmed()));
        return;
    }
    if (socket->bytesAvailable() > MaxRequestBytes)
        reply(socket, errorAnswer(QStringLiteral("petición demasiado larga")));
}

QJsonObject StatusServer::answerTo(const QString& request) const {
    const QStringList words = request.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.first() == QLatin1String("status")) return m_provider();
    if (words.first() == QLatin1String("reset") && words.size() == 2) {
        bool number = false;
        const int n = words[1].toInt(&number);
        if (!number)
            return errorAnswer(QStringLiteral("«%1» no es un número de instrumento").arg(words[1]));
        if (!m_reset) return errorAnswer(QStringLiteral("este registrador no repone fallas"));
        return m_reset(n);
    }
    return errorAnswer(QStringLiteral("petición desconocida «%1»").arg(request.left(40)));
}

void StatusServer::reply(QLocalSocket* socket, const QJsonObject& answer) {
    socket->setProperty(AnsweredProperty, true);
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Indented));
    // The client reads until the end: closing after the write marks it.
    socket->disconnectFromServer();
}
