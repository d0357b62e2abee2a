#pragma once
// MqttBroker: a mosquitto of the test's own on a free loopback port, which
// the test can stop (SIGTERM, as a broker going away) and start again on the
// same port. It keeps its sessions across a restart (persistence in its
// folder), so a subscriber's kept session sees what was published while it
// was away.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class MqttBroker {
public:
    MqttBroker();
    ~MqttBroker();
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    // Starts mosquitto and waits until it takes connections.
    bool start();
    void stop();
    int port() const { return m_port; }
    QString error() const { return m_error; }

    static int freePort();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
