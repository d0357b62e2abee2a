/*
 * Publishes readings, stored rows and journal events to an MQTT server from a worker thread. The
 * publish calls and libmosquitto's callbacks only queue under m_mutex and wake the worker. Rows
 * and events are durable: the worker writes them to the spool, sends them from there and removes
 * each on its acknowledgement, so they outlast a lost connection. Of the readings just the newest
 * per topic is kept, in memory. The worker moves from Offline through Connecting to Online, and a
 * failure leads back to Offline with a growing delay. Problems and notices return as queued
 * signals.
 */
#include "network/mqtt_publisher.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"
#include "instruments/instrument_model.h"
#include "network/mqtt_payloads.h"
#include "network/mqtt_spool.h"
#include "storage/event_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUuid>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <chrono>

Q_LOGGING_CATEGORY(lcMqtt, "movira.mqtt", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// MQTT lets the server drop a client that is silent for one and a half times this, here 15
// seconds; it then publishes the will.
constexpr int KeepAliveSeconds = 10;
// At a clean end: how long the last acknowledgements are waited for.
constexpr auto GoodbyeWait = milliseconds(1000);
const QByteArray Online = QByteArrayLiteral("online");
const QByteArray Offline = QByteArrayLiteral("offline");

void initLibrary() {
    // The library's set-up is global to the process and not thread-safe, so it runs once however
    // many publishers are made.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The first line of the password file; nothing when it cannot be read.
std::optional<QByteArray> readPassword(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray line = file.readLine();
    // Only line endings are cut, since spaces may belong to the password. An empty file gives an
    // empty password, not a failure.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool looksLikeCertificate(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Looks for the PEM header in the first 1 MiB and leaves the parsing to libmosquitto. This
    // catches a wrong file before a connection is tried.
    return file.read(1 << 20).contains("-----BEGIN CERTIFICATE-----");
}

} // namespace

// libmosquitto's callbacks, on its network thread: they only post.
struct MqttCallbacks {
    static void connected(mosquitto*, void* obj, int code) {
        static_cast<MqttPublisher*>(obj)->post({MqttPublisher::NetEvent::Connected, code});
    }
    static void disconnected(mosquitto*, void* obj, int code) {
        static_cast<MqttPublisher*>(obj)->post({MqttPublisher::NetEvent::Disconnected, code});
    }
    static void published(mosquitto*, void* obj, int mid) {
        // Called for QoS 0 once the message is sent, and for QoS 1 or 2 once the exchange with the
        // server is complete.
        static_cast<MqttPublisher*>(obj)->post({MqttPublisher::NetEvent::Published, mid});
    }
};

// What lives on the worker thread.
struct MqttPublisher::Worker {
    // These fields need no lock, because run() creates the Worker and only that thread uses it;
    // what is shared with other threads belongs to the publisher.
    enum class State { Offline, Connecting, Online };

    MqttPublisher& owner;
    MqttSpool spool;
    mosquitto* client = nullptr;
    State state = State::Offline;
    std::map<int, qint64> inFlight; // message id -> spool seq
    qint64 lastHanded = 0;          // spool seq of the last message handed to libmosquitto
    Clock::time_point nextAttempt = Clock::now();
    Clock::time_point connectDeadline{};
    int retryMs;
    // Set once the full queue has been announced and cleared when the spool runs empty, so a long
    // outage gives one notice and not one per batch.
    bool fullSaid = false;
    bool everConnected = false;

    explicit Worker(MqttPublisher& o)
        : owner(o), spool(o.m_spoolFile, o.m_limits.queueCapacity),
          retryMs(o.m_limits.firstRetryMs) {}
    ~Worker() { dropClient(); }

    const MqttSettings& settings() const { return owner.m_settings; }
    QString server() const { return settings().serverText(); }

    void countSpool() { owner.m_inSpool = int(spool.count()); }

    void dropClient() {
        if (!client) return;
        // The order matters: the disconnect lets the network thread finish, loop_stop waits for
        // it, and only then may the client be destroyed. The caller must not hold m_mutex, because
        // a callback still running takes it in post() and the wait would never end.
        mosquitto_disconnect(client);
        mosquitto_loop_stop(client, false);
        mosquitto_destroy(client);
        client = nullptr;
        // The network thread is gone. Acknowledgements it posted still count
        // (those rows must not go again); the rest belonged to that connection.
        std::deque<NetEvent> left;
        {
            std::lock_guard lock(owner.m_mutex);
            left = std::exchange(owner.m_netEvents, {});
        }
        for (const NetEvent& e : left) {
            if (e.type == NetEvent::Published) onPublished(e.code);
        }
    }

    // Back to offline after a failure; the next attempt after the back-off.
    void fail(const QString& problem) {
        dropClient();
        state = State::Offline;
        owner.m_online = false;
        // Cleared after dropClient, which still needs the map to match late acknowledgements to
        // their spooled rows.
        inFlight.clear();
        lastHanded = 0; // everything unacknowledged goes again, in order
        owner.report(problem);
        // The present delay is used first and then doubled up to the limit: with 1000 and a limit
        // of 5000 the waits are 1000, 2000, 4000, 5000, 5000. A successful connection sets it
        // back.
        nextAttempt = Clock::now() + milliseconds(retryMs);
        retryMs = std::min(retryMs * 2, owner.m_limits.maxRetryMs);
    }

    // Runs only while Offline, when client is null. Both files are looked at on each attempt, so a
    // corrected one is picked up without a restart.
    void attempt() {
        const MqttSettings& s = settings();
        QByteArray password;
        if (!s.ArchivoClave.isEmpty()) {
            const auto read = readPassword(s.ArchivoClave);
            if (!read)
                return fail(QStringLiteral("MQTT: no se puede leer el archivo de clave «%1»")
                                .arg(s.ArchivoClave));
            password = *read;
        }
        if (!s.ArchivoCA.isEmpty() && !looksLikeCertificate(s.ArchivoCA))
            return fail(QStringLiteral("MQTT: el archivo de CA «%1» no es un certificado")
                            .arg(s.ArchivoCA));
        // A server closes an older connection that uses the same client id; the random part keeps
        // two programs with the same station name from pushing each other out.
        const QByteArray id = QStringLiteral("movira-%1-%2")
                                  .arg(mqttLevel(s.station()).left(40))
                                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(8))
                                  .toUtf8();
        // The clean session makes the server forget the client between connections; sending again
        // is the spool's task. The publisher is passed as the object the callbacks receive.
        client = mosquitto_new(id.constData(), true, &owner);
        if (!client) return fail(QStringLiteral("MQTT: no se pudo crear el cliente"));
        mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(client, &MqttCallbacks::connected);
        mosquitto_disconnect_callback_set(client, &MqttCallbacks::disconnected);
        mosquitto_publish_callback_set(client, &MqttCallbacks::published);
        // Reconnecting is this worker's: libmosquitto's own attempts wait long.
        mosquitto_reconnect_delay_set(client, 1, 1, false);
        const QByteArray will = owner.m_topics.state().toUtf8();
        // The will must be set before connecting. The server publishes this retained "offline" if
        // the station vanishes without a proper disconnect.
        mosquitto_will_set(client, will.constData(), int(Offline.size()), Offline.constData(), 1,
                           true);
        // Without a user name no credentials are sent; without a password file the name goes
        // alone.
        if (!s.Usuario.isEmpty()) {
            const QByteArray user = s.Usuario.toUtf8();
            mosquitto_username_pw_set(client, user.constData(),
                                      s.ArchivoClave.isEmpty() ? nullptr : password.constData());
        }
        if (!s.ArchivoCA.isEmpty()) {
            const QByteArray ca = QFile::encodeName(s.ArchivoCA);
            if (mosquitto_tls_set(client, ca.constData(), nullptr, nullptr, nullptr, nullptr) !=
                MOSQ_ERR_SUCCESS)
                return fail(QStringLiteral("MQTT: el archivo de CA «%1» no es un certificado")
                                .arg(s.ArchivoCA));
        }
        const QByteArray host = s.Servidor.toUtf8();
        // errno has a meaning only for MOSQ_ERR_ERRNO, and later calls may overwrite it, so it is
        // cleared before the call and copied straight after.
        errno = 0;
        const int rc = mosquitto_connect_async(client, host.constData(), s.Puerto, KeepAliveSeconds);
        const int error = errno;
        // Success means only that the attempt has begun. Acceptance comes later as a Connected
        // event, or the deadline set below passes.
        if (rc != MOSQ_ERR_SUCCESS) return fail(connectFailure(rc, error));
        if (mosquitto_loop_start(client) != MOSQ_ERR_SUCCESS)
            return fail(QStringLiteral("MQTT: no se pudo iniciar el hilo de red"));
        // A callback may already have posted its event by now, but this same thread handles it
        // later, so it will find the state set.
        state = State::Connecting;
        connectDeadline = Clock::now() + milliseconds(owner.m_limits.connectTimeoutMs);
    }

    QString connectFailure(int rc, int error) const {
        const MqttSettings& s = settings();
        if (rc == MOSQ_ERR_EAI)
            return QStringLiteral("MQTT: no se encuentra el servidor «%1»").arg(s.Servidor);
        if (rc == MOSQ_ERR_TLS)
            return QStringLiteral("MQTT: el archivo de CA «%1» no es un certificado").arg(s.ArchivoCA);
        if (rc == MOSQ_ERR_ERRNO && error == ECONNREFUSED)
            return QStringLiteral("MQTT: el servidor %1 rechaza la conexión").arg(server());
        return QStringLiteral("MQTT: no se pudo conectar con %1 (%2)")
            .arg(server(), rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(error))
                                                : QString::fromUtf8(mosquitto_strerror(rc)));
    }

    void onConnected(int code) {
        // An event from an attempt already given up must not bring the worker online.
        if (state != State::Connecting) return;
        if (code != 0) {
            // 4 and 5: the user name or the password, or no right to connect.
            if (code == 4 || code == 5)
                return fail(QStringLiteral("MQTT: el servidor %1 rechazó el usuario o la clave")
                                .arg(server()));
            return fail(QStringLiteral("MQTT: el servidor %1 rechazó la conexión (código %2)")
                            .arg(server())
                            .arg(code));
        }
        state = State::Online;
        owner.m_online = true;
        // The next outage starts again with the shortest delay.
        retryMs = owner.m_limits.firstRetryMs;
        const QByteArray topic = owner.m_topics.state().toUtf8();
        // Retained, so it replaces an "offline" left by the will or an earlier end. Its message id
        // is not kept, and onPublished ignores its acknowledgement.
        mosquitto_publish(client, nullptr, topic.constData(), int(Online.size()), Online.constData(),
                          1, true);
        // Read before report({}) clears it; a reconnection is announced only if a problem had been
        // shown.
        const bool wasProblem = !owner.problem().isEmpty();
        owner.report({});
        if (!everConnected || wasProblem)
            owner.say(QStringLiteral("MQTT: conectado a %1 (%2)").arg(server(), owner.m_topics.base()));
        everConnected = true;
    }

    void onDisconnected() {
        // When already Offline, fail() has done its work, and a second call would lengthen the
        // delay for nothing.
        if (state == State::Online)
            fail(QStringLiteral("MQTT: se perdió la conexión con %1; las filas esperan en %2")
                     .arg(server(), QDir::toNativeSeparators(spool.file())));
        else if (state == State::Connecting)
            fail(QStringLiteral("MQTT: el servidor %1 cortó la conexión sin aceptarla").arg(server()));
    }

    void onPublished(int mid) {
        const auto found = inFlight.find(mid);
        // Readings and the state message are reported here too; they are not in the map and have
        // nothing to remove from the spool.
        if (found == inFlight.end()) return;
        spool.remove(found->second);
        inFlight.erase(found);
        if (spool.count() == 0) fullSaid = false;
        countSpool();
    }

    void store(std::deque<std::pair<QString, QByteArray>>& durable) {
        if (durable.empty()) return;
        std::vector<MqttSpool::Message> messages;
        messages.reserve(durable.size());
        for (auto& [topic, payload] : durable)
            messages.push_back({0, std::move(topic), std::move(payload)});
        const qint64 dropped = spool.append(messages);
        // Counted on disk before they leave the hand-over count, so that the
        // queue never reads empty while rows move between the two.
        countSpool();
        owner.m_handedOver -= int(messages.size());
        if (dropped > 0 && !fullSaid) {
            fullSaid = true;
            owner.say(QStringLiteral("MQTT: la cola de %1 está llena (%2 mensajes); se descartan "
                                     "los más antiguos")
                          .arg(QDir::toNativeSeparators(spool.file()))
                          .arg(owner.m_limits.queueCapacity));
        }
    }

    bool publish(const QString& topic, const QByteArray& payload, int qos, int* mid) {
        const QByteArray t = topic.toUtf8();
        // Everything is sent retained, so a new subscriber gets the last message of a topic at
        // once. True means that libmosquitto took the message, not that it arrived.
        return mosquitto_publish(client, mid, t.constData(), int(payload.size()),
                                 payload.constData(), qos, true) == MOSQ_ERR_SUCCESS;
    }

    void sendReadings(std::map<QString, QByteArray>& latest) {
        for (const auto& [topic, payload] : latest)
            publish(topic, payload, 0, nullptr);
        latest.clear();
    }

    // Hands the next spooled messages over while the window has room.
    void sendSpooled() {
        // Limits how many messages await acknowledgement: with a limit of 20 and 17 open, three
        // more may go.
        const int room = owner.m_limits.inFlight - int(inFlight.size());
        if (room <= 0) return;
        // At least QoS 1, because QoS 0 is reported as published on sending, and the row would
        // leave the spool before the server had it.
        const int qos = std::max(1, settings().QoS);
        // Handed messages stay in the spool until acknowledged, so reading goes on from lastHanded
        // and not from the start.
        for (const MqttSpool::Message& m : spool.after(lastHanded, room)) {
            int mid = 0;
            if (!publish(m.topic, m.payload, qos, &mid)) {
                fail(QStringLiteral("MQTT: se perdió la conexión con %1; las filas esperan en %2")
                         .arg(server(), QDir::toNativeSeparators(spool.file())));
                // fail() has destroyed the client and reset the window, so the loop must not go
                // on.
                return;
            }
            // The acknowledgement may already be queued, but only this thread handles it, after
            // the id has been entered.
            inFlight[mid] = m.seq;
            lastHanded = m.seq;
        }
    }

    Clock::time_point deadline() const {
        if (state == State::Offline) return nextAttempt;
        if (state == State::Connecting) return connectDeadline;
        return Clock::now() + milliseconds(500);
    }
};

MqttPublisher::MqttPublisher(MqttSettings settings, QString spoolFile, Limits limits,
                             QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_spoolFile(std::move(spoolFile)),
      m_limits(limits), m_topics(m_settings.Prefijo, m_settings.station()) {
    initLibrary();
    // Started last, when every member that run() reads has been initialised.
    m_thread = std::thread([this] { run(); });
}

MqttPublisher::~MqttPublisher() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep. The join then waits for the farewell at the end of run().
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString MqttPublisher::spoolFileFor(const QString& programDir, const QString& station) {
    return QDir(programDir).filePath(QStringLiteral("MVdatos/mqtt-%1.db").arg(mqttLevel(station)));
}

void MqttPublisher::follow(AcquisitionSession& session, const InstrumentModel& model) {
    // The handlers keep this pointer, so the model must live as long as the connections. Title and
    // unit are looked up at each signal, so a change shows in the next message.
    const InstrumentModel* m = &model;
    auto who = [m](int n) -> std::optional<std::pair<QString, QString>> {
        // Number 0 is no instrument: with 21 entries, 1 to 20 are accepted and other numbers
        // publish nothing.
        if (n < 1 || n >= int(m->ArrayConfig.size())) return std::nullopt;
        const TarrayConfig& c = m->ArrayConfig[std::size_t(n)];
        return std::pair{c.Titulo, c.Unidad};
    };
    connect(&session, &AcquisitionSession::reading, this,
            [this, who](const PanelReading& panel, const StoredReading& texts) {
                if (const auto w = who(panel.Instrument))
                    publishReading(panel.Instrument, w->first, w->second, texts);
            });
    connect(&session, &AcquisitionSession::recorded, this,
            [this, who, m](int n, const StoredReading& row) {
                if (const auto w = who(n))
                    publishRow(n, w->first, w->second, m->Paneles[std::size_t(n)].NombrePartida,
                               row);
            });
}

void MqttPublisher::follow(EventJournal& journal) {
    connect(&journal, &EventJournal::appended, this, &MqttPublisher::publishEvent);
}

void MqttPublisher::publishReading(int n, const QString& name, const QString& units,
                                   const StoredReading& reading) {
    enqueue(m_topics.reading(n), readingPayload({n, name, units}, reading), false);
}

void MqttPublisher::publishRow(int n, const QString& name, const QString& units,
                               const QString& batch, const StoredReading& row) {
    enqueue(m_topics.row(n), rowPayload({n, name, units}, batch, row), true);
}

void MqttPublisher::publishEvent(const StoredEvent& event) {
    enqueue(m_topics.events(), eventPayload(event), true);
}

// Runs on the caller's thread and does no disk or network work, so a slow server does not hold up
// the poll.
void MqttPublisher::enqueue(QString topic, QByteArray payload, bool durable) {
    {
        std::lock_guard lock(m_mutex);
        if (durable) {
            m_durable.emplace_back(std::move(topic), std::move(payload));
            ++m_handedOver;
        } else {
            // A newer reading overwrites one that has not gone yet, so an outage leaves at most
            // one per topic waiting.
            m_latest[topic] = std::move(payload);
        }
    }
    m_wake.notify_one();
}

int MqttPublisher::queuedRows() const {
    // While rows move to the spool they are briefly in both counts, so the sum may be too high for
    // a moment but does not miss them.
    return m_inSpool.load() + m_handedOver.load();
}

QString MqttPublisher::problem() const {
    std::lock_guard lock(m_mutex);
    return m_problem;
}

bool MqttPublisher::waitIdle(int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    // Returns at once when nothing is queued, and false when the time runs out first, as it does
    // with rows waiting for a server that is away.
    return m_idle.wait_for(lock, milliseconds(timeoutMs), [this] { return queuedRows() == 0; });
}

void MqttPublisher::post(NetEvent event) {
    {
        std::lock_guard lock(m_mutex);
        m_netEvents.push_back(event);
    }
    m_wake.notify_one();
}

void MqttPublisher::report(const QString& problem) {
    {
        std::lock_guard lock(m_mutex);
        // Repeated attempts that fail for the same reason are logged and signalled once. An empty
        // text clears the problem.
        if (m_problem == problem) return;
        m_problem = problem;
    }
    if (!problem.isEmpty()) qCWarning(lcMqtt).noquote() << problem;
    // Queued, so the signal is emitted on the thread this object lives on and not on the worker's.
    QMetaObject::invokeMethod(this, [this, problem] { Q_EMIT problemChanged(problem); },
                              Qt::QueuedConnection);
}

void MqttPublisher::say(const QString& line) {
    qCInfo(lcMqtt).noquote() << line;
    QMetaObject::invokeMethod(this, [this, line] { Q_EMIT notice(line); }, Qt::QueuedConnection);
}

void MqttPublisher::run() {
    Worker w(*this);
    w.spool.open();
    if (!w.spool.problem().isEmpty())
        say(QStringLiteral("MQTT: no se pudo abrir la cola %1 (%2); la cola queda en memoria")
                .arg(QDir::toNativeSeparators(m_spoolFile), w.spool.problem()));
    w.countSpool();
    if (m_settings.Servidor.isEmpty()) {
        report(QStringLiteral("MQTT: falta el servidor (Servidor en la sección [MQTT])"));
        // Without a server the first attempt is put off by a year; the loop still runs and stores
        // rows.
        w.nextAttempt = Clock::now() + std::chrono::hours(24 * 365);
    }

    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_until(lock, w.deadline(), [this] {
            // Waiting readings count only while online. Otherwise those kept during an outage
            // would make the condition true all the time and the loop would spin.
            return m_stop || !m_durable.empty() || !m_netEvents.empty() ||
                   (m_online && !m_latest.empty());
        });
        if (m_stop) break;
        // Whole queues are taken in one step, so disk and network work below runs without the lock
        // and callers are not held up.
        auto durable = std::exchange(m_durable, {});
        auto events = std::exchange(m_netEvents, {});
        std::map<QString, QByteArray> latest;
        if (w.state == Worker::State::Online) latest = std::exchange(m_latest, {});
        lock.unlock();

        // Rows go to the spool before the events are handled, so they are on record even if an
        // event ends the connection, and sendSpooled can send them in this same round.
        w.store(durable);
        for (const NetEvent& e : events) {
            if (e.type == NetEvent::Connected) w.onConnected(e.code);
            else if (e.type == NetEvent::Disconnected) w.onDisconnected();
            else w.onPublished(e.code);
        }
        // Taken after the events, since they may have changed the state and the time of the next
        // attempt.
        const auto now = Clock::now();
        if (w.state == Worker::State::Offline && now >= w.nextAttempt)
            w.attempt();
        else if (w.state == Worker::State::Connecting && now >= w.connectDeadline)
            w.fail(QStringLiteral("MQTT: el servidor %1 no responde").arg(w.server()));
        if (w.state != Worker::State::Online && !latest.empty()) {
            // The connection went meanwhile: these wait, unless newer ones came.
            std::lock_guard again(m_mutex);
            for (auto& [topic, payload] : latest)
                m_latest.try_emplace(topic, std::move(payload));
        }
        if (w.state == Worker::State::Online) {
            // If the connection was accepted in this very round, the readings were not taken above
            // and are fetched now.
            if (latest.empty()) {
                std::lock_guard again(m_mutex);
                latest = std::exchange(m_latest, {});
            }
            w.sendReadings(latest);
            w.sendSpooled();
        }
        lock.lock();
        // Told under the lock, so waitIdle cannot test its condition and then sleep through the
        // news.
        if (m_inSpool.load() + m_handedOver.load() == 0) m_idle.notify_all();
    }
    // The end: what was handed over goes to disk, offline is said, and the
    // last acknowledgements are waited for a moment.
    auto durable = std::exchange(m_durable, {});
    lock.unlock();
    w.store(durable);
    if (w.state == Worker::State::Online) {
        const QByteArray topic = m_topics.state().toUtf8();
        int offlineMid = -1;
        // A proper disconnect makes the server discard the will, so "offline" has to be published
        // here.
        mosquitto_publish(w.client, &offlineMid, topic.constData(), int(Offline.size()),
                          Offline.constData(), 1, true);
        const auto until = Clock::now() + GoodbyeWait;
        bool offlineAcked = false;
        lock.lock();
        // Waits for this message and for the rows already handed over, for 1000 ms at most. Rows
        // without an acknowledgement by then stay in the spool.
        while (Clock::now() < until && (!offlineAcked || !w.inFlight.empty())) {
            m_wake.wait_until(lock, until, [this] { return !m_netEvents.empty(); });
            auto events = std::exchange(m_netEvents, {});
            lock.unlock();
            for (const NetEvent& e : events) {
                // A disconnect is passed over here, as no new attempt is to be scheduled.
                if (e.type != NetEvent::Published) continue;
                if (e.code == offlineMid) offlineAcked = true;
                w.onPublished(e.code);
            }
            lock.lock();
            if (w.state != Worker::State::Online) break;
        }
        lock.unlock();
    }
    m_online = false;
    // Called with the lock released, as dropClient requires; the destructor's second call finds no
    // client and does nothing.
    w.dropClient();
}
