#pragma once
// StatusServer: the recorder's local socket. Each connection gets one JSON
// document (what the provider returns at that moment) and is closed; nothing
// is read from the client. The socket file is the user's own (mode 0600), as
// the main window's message socket is.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

class StatusServer : public QObject {
    Q_OBJECT
public:
    using Provider = std::function<QJsonObject()>;

    explicit StatusServer(Provider provider, QObject* parent = nullptr);
    ~StatusServer() override;

    enum class Listen { Ok, InUse, Failed };
    // Listens on path. A socket file left by a recorder that ended abruptly is
    // replaced; one that answers belongs to a running recorder (InUse).
    // Failed: errorString() says why.
    Listen listen(const QString& path);
    QString errorString() const { return m_error; }
    QString path() const;

private:
    void answer();

    Provider m_provider;
    QLocalServer* m_server = nullptr;
    QString m_error;
};
