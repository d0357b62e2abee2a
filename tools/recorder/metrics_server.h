#pragma once
// MetricsServer: GET /metrics over HTTP/1.1 for a monitoring system's
// scraper, on the recorder's event loop. Every exchange is one request and
// one answer, then the connection closes. Nothing here waits: a request is
// read as it arrives, limited in size and in time, and a client that sends
// too much, too little or nonsense is dropped without touching the recording.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// Where to listen, from the --metrics value: "PORT", ":PORT", "ADDRESS:PORT"
// or "[IPv6]:PORT". Without an address the loopback one is used, so nothing
// is exposed beyond the machine unless an address is named.
struct MetricsAddress {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
};
// False, with the reason in error, when text is none of those forms.
bool parseMetricsAddress(const QString& text, MetricsAddress& out, QString* error);

class MetricsServer : public QObject {
    Q_OBJECT
public:
    // The exposition text at the moment of a request.
    using Provider = std::function<QByteArray()>;

    explicit MetricsServer(Provider provider, QObject* parent = nullptr);
    ~MetricsServer() override;

    bool listen(const MetricsAddress& where);
    QString errorString() const;
    // "address:port" actually listened on.
    QString endpoint() const;

    // Limits of one request (the request line and headers).
    static constexpr int MaxRequestBytes = 8192;
    static constexpr int RequestTimeoutMs = 5000;
    static constexpr int MaxConnections = 16;

private:
    void accept();
    void readRequest(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& head);
    static void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& extraHeaders,
                      const QByteArray& body, bool withBody = true);

    Provider m_provider;
    QTcpServer* m_server = nullptr;
    int m_open = 0; // connections being served
};
