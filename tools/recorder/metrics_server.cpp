/*
 * Reads the --metrics address and serves one HTTP answer per connection, driven by Qt signals.
 * accept() gives each new socket a deadline and hands it to readRequest(), which gathers bytes
 * over as many signals as it takes until the head is complete; answer() then picks the status, and
 * reply() writes it and closes. What is known of a connection is kept in properties of its own
 * socket, so several can be read side by side. The connections share only m_open and the provider.
 */
#include "metrics_server.h"

#include "acquisition/metrics_exposition.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// The end of the request's head; a bare LF ending is accepted too.
qsizetype headEnd(const QByteArray& data) {
    // Gives the length of the head without its blank line: 21 for "GET /metrics HTTP/1.1" and two
    // CR LF, -1 while the end has not come.
    const qsizetype crlf = data.indexOf("\r\n\r\n");
    if (crlf >= 0) return crlf;
    return data.indexOf("\n\n");
}

bool validPort(const QString& text, quint16& port) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Tested before narrowing: 70000 would otherwise become port 4464.
    if (!ok || value < 1 || value > 65535) return false;
    port = quint16(value);
    return true;
}

} // namespace

bool parseMetricsAddress(const QString& text, MetricsAddress& out, QString* error) {
    const QString t = text.trimmed();
    MetricsAddress result;
    QString host;
    QString port = t;
    const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
    // "9187" has no colon: host stays empty and the loopback default remains. "[::1]:9187" splits
    // at its last colon into "[::1]" and "9187".
    if (colon >= 0) {
        host = t.left(colon);
        port = t.mid(colon + 1);
    }
    // An IPv6 address needs its brackets, so that its last group is no port.
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed) host = host.mid(1, host.size() - 2);
    bool ok = validPort(port, result.port) && (bracketed || !host.contains(QLatin1Char(':')));
    // QHostAddress looks no names up, so localhost is mapped to the default by hand; another name
    // gives a null address and is refused.
    if (ok && host == QLatin1String("localhost")) host.clear();
    if (ok && !host.isEmpty()) {
        result.address = QHostAddress(host);
        ok = !result.address.isNull();
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("--metrics '%1': expected PORT or ADDRESS:PORT "
                                    "(127.0.0.1:9187, [::1]:9187)")
                         .arg(text);
        return false;
    }
    out = result;
    return true;
}

MetricsServer::MetricsServer(Provider provider, QObject* parent)
    : QObject(parent), m_provider(std::move(provider)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &MetricsServer::accept);
}

MetricsServer::~MetricsServer() {
    m_server->close();
}

bool MetricsServer::listen(const MetricsAddress& where) {
    return m_server->listen(where.address, where.port);
}

QString MetricsServer::errorString() const {
    return m_server->errorString();
}

QString MetricsServer::endpoint() const {
    const QHostAddress a = m_server->serverAddress();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + a.toString() + QLatin1Char(']')
                             : a.toString();
    return host + QLatin1Char(':') + QString::number(m_server->serverPort());
}

void MetricsServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Counted down when the socket object is deleted, not when it disconnects, so a refused
        // client also counts until the event loop deletes it.
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        ++m_open;
        // More clients than any scraper needs: the newcomer is turned away.
        if (m_open > MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A client that sends nothing, or reads nothing, is dropped in the end.
        auto* timeout = new QTimer(socket);
        // Started once and not renewed by arriving data, so 5000 ms cover the request and its
        // answer together. As the socket's child, the timer goes with it.
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(RequestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Bytes that came before readyRead was connected may bring no further signal.
        readRequest(socket);
    }
}

void MetricsServer::readRequest(QTcpSocket* socket) {
    if (socket->property("answered").toBool()) {
        socket->readAll(); // a body or a second request is not read
        return;
    }
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = headEnd(head);
    if (end < 0) {
        // 8192 bytes without an end are still waited on; one more drops the client.
        if (head.size() > MaxRequestBytes) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QVariant());
    // Set before answering, so whatever arrives while the socket closes is discarded above.
    socket->setProperty("answered", true);
    answer(socket, head.left(end));
}

void MetricsServer::answer(QTcpSocket* socket, const QByteArray& head) {
    const qsizetype lineEnd = head.indexOf('\n');
    const QByteArray requestLine = (lineEnd < 0 ? head : head.left(lineEnd)).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // A doubled space makes an empty fourth part, which also ends in 400.
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || !parts[1].startsWith('/')) {
        reply(socket, "400 Bad Request", {}, "Bad request\n");
        return;
    }
    const QByteArray& method = parts[0];
    QByteArray path = parts[1];
    const qsizetype query = path.indexOf('?');
    if (query >= 0) path.truncate(query);
    if (path != "/metrics") {
        reply(socket, "404 Not Found", {}, "Not found: try /metrics\n");
        return;
    }
    // Tested after the path: a POST elsewhere gets 404, not 405.
    if (method != "GET" && method != "HEAD") {
        reply(socket, "405 Method Not Allowed", "Allow: GET, HEAD\r\n", "Method not allowed\n");
        return;
    }
    // HEAD runs the provider too, since Content-Length must be that of the body a GET would carry.
    reply(socket, "200 OK",
          QByteArray("Content-Type: ") + ExpositionContentType + "\r\n", m_provider(),
          method == "GET");
}

void MetricsServer::reply(QTcpSocket* socket, const QByteArray& status,
                          const QByteArray& extraHeaders, const QByteArray& body, bool withBody) {
    // extraHeaders is joined in as it is, so each header must bring its own CR LF.
    QByteArray out = "HTTP/1.1 " + status + "\r\n";
    if (!extraHeaders.contains("Content-Type"))
        out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += extraHeaders;
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (withBody) out += body;
    socket->write(out);
    // Closes once the answer is written; the timeout still drops a client that never reads it.
    socket->disconnectFromHost();
}
