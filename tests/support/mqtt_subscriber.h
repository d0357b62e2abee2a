#pragma once
// MqttSubscriber: a real MQTT client for the tests, on libmosquitto's own
// thread, that keeps every message it receives under a topic filter.
//
//   MqttSubscriber sub(port, "movira/#");
//   QVERIFY(sub.waitConnected());
//   QVERIFY(sub.waitFor([](const auto& msgs) { return msgs.size() >= 3; }));
//
// persistent: a session the broker keeps while the subscriber is away (fixed
// client id, clean session off, QoS 1), so messages published meanwhile are
// delivered when it is back.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

struct mosquitto;

class MqttSubscriber {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
        QJsonObject json() const;
    };
    using Check = std::function<bool(const QList<Message>&)>;

    MqttSubscriber(int port, const QString& filter, const QString& persistentId = {});
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    bool waitConnected(int timeoutMs = 10000);
    // Waits (processing Qt events) until check holds for the messages so far.
    bool waitFor(const Check& check, int timeoutMs = 15000);
    QList<Message> messages() const;
    // Waits until the broker has taken every acknowledgement sent so far: one
    // QoS 1 message of its own, answered after the ones queued before it. A
    // broker stopped after this keeps no message of this session unacknowledged.
    bool settle(int timeoutMs = 5000);
    // The messages on topic, in arrival order; retained ones left out unless asked.
    QList<Message> on(const QString& topic, bool withRetained = false) const;

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);
    static void onPublish(mosquitto*, void* self, int mid);

    mosquitto* m_client = nullptr;
    QByteArray m_filter;
    int m_qos = 0;
    mutable std::mutex m_mutex;
    QList<Message> m_messages;
    int m_connects = 0;
    int m_lastAcknowledged = 0;
};
