#pragma once
// RecorderService: the acquisition of the program without its windows. It
// reads the program folder's settings as the main window does, opens the
// database and the port, and runs the same acquisition session with the same
// recorder on the session's one-second clock, so the same Movira.ini polls
// and records the same rows on the same schedule, with the same fault latch.
//
// What the main window shows on its panels and status line becomes one line
// per event on the log: start, a failing instrument, a latched fault, an
// instrument that answers again, the line lost and restored, a row that cannot
// be stored and recording resumed, and the stop. A server's writer adds its
// own lines: an outage, a table the server refuses rows for, and their ends.

#include "acquisition/health_metrics.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "config/mqtt_settings.h"
#include "instruments/instrument_model.h"
#include "storage/database.h"
#include "storage/server_row_writer.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AcquisitionSession;
class EventJournal;
class EventWatcher;
class MqttPublisher;
struct PanelReading;
struct StoredReading;

class RecorderService : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& line)>;

    // home: the program folder (MVdatos/Movira.ini); database: what
    // TDatabase::open accepts. Nothing is opened yet.
    RecorderService(const QString& home, const QString& database, Log log,
                    QObject* parent = nullptr);
    ~RecorderService() override;

    // Reads the settings, opens the database and the port and starts
    // acquisition. False, with the reason in failure() and everything closed
    // again, when the settings file is missing or the database or the port
    // does not open.
    bool start();
    // Ends acquisition (the worker joined, the port closed; every stored row
    // is committed as it is stored) and closes the database. Logs the rows
    // stored. Safe to call twice.
    void stop();

    QString failure() const { return m_failure; }
    bool running() const;
    // Rows stored by this run for instrument n.
    qint64 rows(int n) const;
    // The status document movira-cli status prints.
    QJsonObject status() const;
    // The figures of the run for a monitoring system (and the status).
    HealthMetrics& metrics() { return m_metrics; }
    const HealthMetrics& metrics() const { return m_metrics; }
    // The status socket's path, shown in the status.
    void setStatusSocket(const QString& path) { m_statusSocket = path; }
    // Publishes on this MQTT broker for this run, whatever the [MQTT] section
    // says (its other keys still apply). Before start().
    void setMqttServer(const MqttServer& server) { m_mqttServer = server; }
    // The publisher of this run; null when publishing is off.
    const MqttPublisher* mqtt() const { return m_mqtt.get(); }
    // Seconds between two tries of a latched instrument (0: none, the latch
    // stays until a restart or a reset request). Before start().
    void setReprobeInterval(int seconds) { m_reprobeSeconds = seconds; }
    int reprobeInterval() const { return m_reprobeSeconds; }

    // A reset request (movira-cli reset): clears instrument n's latched fault
    // now. The answer for the client: "instrument", "cleared" and "message",
    // or "error" when n is no instrument of the folder.
    QJsonObject resetInstrument(int n);

private:
    struct InstrumentState {
        QString VM, SP, Pot, AL1, AL2, AL3, AL4;
        QString time;              // date and time of the last poll read
        bool failing = false;      // the last poll counted failed reads
        bool storeFailing = false; // its last row could not be stored
        qint64 rows = 0;
    };

    bool fail(const QString& text);
    void connectSession();
    void onReading(const PanelReading& reading, const StoredReading& texts);
    // A row of instrument n was stored.
    void onRecorded(int n);
    void onPollFailed(const QString& text);
    void onLatchCleared(int n, int cause);
    QString latchedLine(int n, int failures) const;
    InstrumentState* state(int n);
    QString startLine() const;
    void watchHealth();
    ServerRowWriter::Counters writerCounters() const;
    QJsonObject readerWait() const;
    void startMqtt();

    QString m_home;
    QString m_database;
    Log m_log;
    QString m_failure;
    QString m_statusSocket;
    InstrumentModel m_model;
    HealthMetrics m_metrics;
    TMoviraComm m_link;
    // Declared in the order of their lifetimes: the session ends before the
    // recorder, the recorder before the connection.
    TDatabase m_db;
    std::unique_ptr<EventJournal> m_journal;
    std::unique_ptr<TRecorder> m_recorder;
    std::unique_ptr<AcquisitionSession> m_session;
    std::unique_ptr<EventWatcher> m_watcher;
    std::optional<MqttServer> m_mqttServer;
    // Ends after the connection, so the journal's last events go out too.
    std::unique_ptr<MqttPublisher> m_mqtt;
    std::vector<InstrumentState> m_instruments;
    int m_reprobeSeconds = 0;
    bool m_online = false;
    bool m_stopped = false;
};
