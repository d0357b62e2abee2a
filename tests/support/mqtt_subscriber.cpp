/*
 * Two threads meet here: libmosquitto's network thread runs the three callbacks, which record
 * connections, messages and acknowledgements, while the test thread polls those records. All that
 * they share is guarded by m_mutex, held only briefly and never while sleeping or running a test's
 * check. The constructor starts connecting and returns at once, so a test calls waitConnected
 * before it publishes anything it expects to see.
 */
#include "support/mqtt_subscriber.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

#include <mosquitto.h>

// A payload that is not a JSON object gives an empty object.
QJsonObject MqttSubscriber::Message::json() const {
    return QJsonDocument::fromJson(payload).object();
}

// An empty persistentId means a generated client id, a clean session and QoS 0; otherwise the id
// is fixed, the session is kept and QoS is 1.
MqttSubscriber::MqttSubscriber(int port, const QString& filter, const QString& persistentId)
    : m_filter(filter.toUtf8()), m_qos(persistentId.isEmpty() ? 0 : 1) {
    mosquitto_lib_init();
    const QByteArray id = persistentId.toUtf8();
    m_client = mosquitto_new(persistentId.isEmpty() ? nullptr : id.constData(),
                             persistentId.isEmpty(), this);
    // The callbacks are set before the loop starts, so no early event is missed.
    mosquitto_connect_callback_set(m_client, &MqttSubscriber::onConnect);
    mosquitto_message_callback_set(m_client, &MqttSubscriber::onMessage);
    mosquitto_publish_callback_set(m_client, &MqttSubscriber::onPublish);
    mosquitto_reconnect_delay_set(m_client, 1, 1, false);
    mosquitto_connect_async(m_client, "127.0.0.1", port, 10);
    mosquitto_loop_start(m_client);
}

MqttSubscriber::~MqttSubscriber() {
    // The order matters: loop_stop without force waits for the thread, which ends only after a
    // disconnect, and the client may be destroyed only when no callback can still run.
    mosquitto_disconnect(m_client);
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
}

void MqttSubscriber::onConnect(mosquitto* client, void* self, int rc) {
    auto* s = static_cast<MqttSubscriber*>(self);
    if (rc != 0) return;
    // A kept session already holds the subscription after the first connect.
    bool first = false;
    {
        std::lock_guard lock(s->m_mutex);
        first = s->m_connects++ == 0;
    }
    // A clean session loses its subscription with the connection, so at QoS 0 it is renewed on
    // each connect.
    if (first || s->m_qos == 0)
        mosquitto_subscribe(client, nullptr, s->m_filter.constData(), s->m_qos);
}

void MqttSubscriber::onMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<MqttSubscriber*>(self);
    // The library frees the message after the callback, so topic and payload are copied.
    Message message{QString::fromUtf8(m->topic),
                    QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain};
    std::lock_guard lock(s->m_mutex);
    s->m_messages.append(message);
}

void MqttSubscriber::onPublish(mosquitto*, void* self, int mid) {
    auto* s = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    s->m_lastAcknowledged = mid;
}

bool MqttSubscriber::settle(int timeoutMs) {
    // Outside any filter a test subscribes to, so nobody receives it.
    static const QByteArray topic = "movira-test-settle";
    int mid = 0;
    // At QoS 1 the publish callback fires when the broker's acknowledgement arrives, not when the
    // message is sent.
    if (mosquitto_publish(m_client, &mid, topic.constData(), 0, nullptr, 1, false) !=
        MOSQ_ERR_SUCCESS)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_lastAcknowledged == mid) return true;
        }
        QThread::msleep(10);
    }
    return false;
}

bool MqttSubscriber::waitConnected(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard lock(m_mutex);
            // m_connects is never lowered, so this reports that a connection was once made, not
            // that it still stands.
            if (m_connects > 0) break;
        }
        QThread::msleep(20);
    }
    // The subscription follows the connection: give the broker its moment.
    QThread::msleep(200);
    std::lock_guard lock(m_mutex);
    return m_connects > 0;
}

bool MqttSubscriber::waitFor(const Check& check, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The check gets a copy, without the lock, and runs at least once even with a timeout of zero.
    while (!check(messages())) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QList<MqttSubscriber::Message> MqttSubscriber::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QList<MqttSubscriber::Message> MqttSubscriber::on(const QString& topic, bool withRetained) const {
    QList<Message> out;
    for (const Message& m : messages()) {
        // A broker sets the retained flag on stored messages it sends upon subscribing; ones
        // published live arrive without it.
        if (m.topic == topic && (withRetained || !m.retained)) out.append(m);
    }
    return out;
}
