#pragma once
// StatusServer: the recorder's local socket. A client sends one request line
// and gets one JSON document back, then the connection is closed:
//   "status"     what the provider returns at that moment
//   "reset N"    what the reset handler returns for instrument N
// A client that sends nothing gets the status after a short wait, as clients
// that only read always have. The socket file is the user's own (mode 0600),
// as the main window's message socket is, and a connection from any other
// user (root passes the file's mode) is closed unanswered: a reset changes
// what the recorder does.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class StatusServer : public QObject {
    Q_OBJECT
public:
    using Provider = std::function<QJsonObject()>;
    using ResetHandler = std::function<QJsonObject(int instrument)>;

    explicit StatusServer(Provider provider, QObject* parent = nullptr);
    ~StatusServer() override;

    // Answers "reset N"; without one such a request gets an error.
    void setResetHandler(ResetHandler handler) { m_reset = std::move(handler); }

    enum class Listen { Ok, InUse, Failed };
    // Listens on path. A socket file left by a recorder that ended abruptly is
    // replaced; one that answers belongs to a running recorder (InUse).
    // Failed: errorString() says why.
    Listen listen(const QString& path);
    QString errorString() const { return m_error; }
    QString path() const;

    // The answer to one request line.
    QJsonObject answerTo(const QString& request) const;

private:
    void accept();
    void serve(QLocalSocket* socket);
    void reply(QLocalSocket* socket, const QJsonObject& answer);

    Provider m_provider;
    ResetHandler m_reset;
    QLocalServer* m_server = nullptr;
    QString m_error;
};
