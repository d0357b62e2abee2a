#pragma once
// MqttPublisher: the station's readings, stored rows and journal events on
// the plant's MQTT broker, read-only: it only publishes, and nothing that
// arrives from the network reaches an instrument.
//
// Callers (the session's signals, the journal's) hand a message over and go
// on at once: the slots only build a small JSON document and queue it. A
// worker thread of the publisher's own keeps the disk queue (MqttSpool) and
// the connection; libmosquitto's network thread (mosquitto_loop_start) does
// the sending. Rows and events are queued on disk before they are sent and
// removed only when the broker acknowledged them (QoS 1), so they arrive in
// order, none missing, while the broker comes and goes. A poll's reading
// (lectura) is sent as it is, only the newest one of each instrument waiting
// while the broker is away.
//
// Topics (mqtt_topics.h), retained: <prefix>/<station>/<N>/lectura,
// <N>/registro, eventos and estado (online; the last will says offline).

#include "config/mqtt_settings.h"
#include "instruments/stored_reading.h"
#include "network/mqtt_topics.h"
#include "storage/event_chain.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class AcquisitionSession;
class EventJournal;
class InstrumentModel;
struct PanelReading;

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 queueCapacity = 100000; // rows and events kept on disk at most
        int connectTimeoutMs = 5000;   // a broker that does not accept within this is away
        int firstRetryMs = 1000;       // back-off between attempts: doubles up to maxRetryMs
        int maxRetryMs = 30000;
        int inFlight = 50; // messages handed to libmosquitto and not yet acknowledged
    };

    // spoolFile: the disk queue (made when missing; what a previous run left
    // in it is sent first). Connecting starts at once, on the worker.
    MqttPublisher(MqttSettings settings, QString spoolFile, Limits limits,
                  QObject* parent = nullptr);
    MqttPublisher(MqttSettings settings, QString spoolFile, QObject* parent = nullptr)
        : MqttPublisher(std::move(settings), std::move(spoolFile), Limits{}, parent) {}
    // Says offline, waits a moment for the last acknowledgements and ends;
    // what is still unacknowledged stays on disk for the next run.
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // The disk queue of a program folder: <programDir>/MVdatos/mqtt-<station>.db.
    static QString spoolFileFor(const QString& programDir, const QString& station);

    // Publishes the session's readings and rows (names and units from model).
    void follow(AcquisitionSession& session, const InstrumentModel& model);
    // Publishes the events the journal stores.
    void follow(EventJournal& journal);

    // What the slots do; each returns at once.
    void publishReading(int n, const QString& name, const QString& units,
                        const StoredReading& reading);
    void publishRow(int n, const QString& name, const QString& units, const QString& batch,
                    const StoredReading& row);
    void publishEvent(const StoredEvent& event);

    const MqttTopics& topics() const { return m_topics; }
    // Rows and events not yet acknowledged by the broker (on disk or on their
    // way to it). Any thread.
    int queuedRows() const;
    bool connected() const { return m_online.load(); }
    // Why nothing is published now; empty while connected. Any thread.
    QString problem() const;
    // Waits until the queue is empty, at most timeoutMs; true when so (tests, tools).
    bool waitIdle(int timeoutMs) const;

Q_SIGNALS:
    // The publisher cannot reach the broker, or can again (empty text).
    void problemChanged(const QString& problem);
    // A line for the log that is not a lasting problem (connected, queue full).
    void notice(const QString& line);

private:
    struct Worker;
    struct NetEvent {
        enum Type { Connected, Disconnected, Published } type;
        int code = 0; // connack code, disconnect reason or message id
    };
    void enqueue(QString topic, QByteArray payload, bool durable);
    void run();
    void post(NetEvent event); // libmosquitto's thread
    void report(const QString& problem);
    void say(const QString& line);

    MqttSettings m_settings;
    QString m_spoolFile;
    Limits m_limits;
    MqttTopics m_topics;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    mutable std::condition_variable m_idle;
    std::deque<std::pair<QString, QByteArray>> m_durable;   // rows and events for the spool
    std::map<QString, QByteArray> m_latest;                 // newest reading per topic
    std::deque<NetEvent> m_netEvents;
    QString m_problem;
    bool m_stop = false;
    std::atomic<bool> m_online{false};
    std::atomic<int> m_inSpool{0};
    std::atomic<int> m_handedOver{0}; // queued by the slots, not yet on disk
    std::thread m_thread;

    friend struct MqttCallbacks;
};
