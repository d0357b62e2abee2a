#include "status_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int ProbeTimeoutMs = 500;
}

StatusServer::StatusServer(Provider provider, QObject* parent)
    : QObject(parent), m_provider(std::move(provider)), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &StatusServer::answer);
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

void StatusServer::answer() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(QJsonDocument(m_provider()).toJson(QJsonDocument::Indented));
        // The client reads until the end: closing after the write marks it.
        socket->disconnectFromServer();
    }
}
