/*
 * Runs a private mosquitto process. The constructor picks the port and writes the configuration
 * once; start and stop then work on that same file, which is why port and stored sessions survive
 * a restart. start returns true only after a real TCP connection has succeeded, and otherwise
 * leaves the reason in m_error.
 */
#include "support/mqtt_broker.h"

#include "support/test_files.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

MqttBroker::MqttBroker() : m_port(freePort()) {
    QByteArray conf = "listener " + QByteArray::number(m_port) +
                      " 127.0.0.1\nallow_anonymous true\npersistence true\n"
                      "persistence_location " +
                      m_dir.path().toUtf8() + "/\nlog_dest file " + m_dir.path().toUtf8() + "/broker.log\n";
    // Started as root, mosquitto switches to an unprivileged user by default, who could not write
    // into this temporary folder.
    if (geteuid() == 0) conf += "user root\n";
    writeFile(m_dir.filePath(QStringLiteral("mosquitto.conf")), conf);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

MqttBroker::~MqttBroker() {
    stop();
}

int MqttBroker::freePort() {
    QTcpServer server;
    // Port 0 lets the system choose a free port; the server closes on return, which releases it
    // for the broker.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool MqttBroker::start() {
    QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    // /usr/sbin is often not in an ordinary user's PATH.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                                 {QStringLiteral("/usr/sbin")});
    if (program.isEmpty()) {
        m_error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    m_process.start(program, {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(200)) return true;
        // A broker that has already exited will not answer, so the rest of the ten seconds is not
        // waited out.
        if (m_process.state() == QProcess::NotRunning) break;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("mosquitto did not take connections on port %1").arg(m_port);
    return false;
}

void MqttBroker::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    // On SIGTERM mosquitto saves its sessions before it exits; kill, the last resort, gives it no
    // chance to.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
