#pragma once
// HealthMetrics: the figures a monitoring system scrapes from a recorder -
// per instrument its polls, failed reads, latched fault, the age of its last
// good reading and its stored rows; per station the database errors, the
// rows waiting in the spool (and the tables that hold some back), the messages waiting to be published, the
// line's state and how long polls take. It counts what the session's signals
// carry, on the session's thread; each step is a few additions, so the poll
// does not feel it. What waits elsewhere (the spool, a publisher's queue) is
// asked for only when the figures are read.

#include "acquisition/metrics_exposition.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class AcquisitionSession;
struct PollResult;

// One instrument's figures at one moment.
struct InstrumentHealth {
    int instrument = 0;
    qint64 polls = 0;
    qint64 failedReads = 0;
    qint64 rowsStored = 0;
    bool latched = false;
    // Seconds since its last poll without a failed read; since the start of
    // the count when it has had none.
    double lastGoodAgeSeconds = 0;
};

// Everything at one moment, by value.
struct HealthSnapshot {
    QString station;  // a station on a server; empty for a file
    QString database; // the database as opened
    std::vector<InstrumentHealth> instruments;
    qint64 databaseErrors = 0;
    qint64 spoolDepth = 0;
    // Tables the server refuses rows for while it answers, and their rows
    // waiting in the spool meanwhile (part of spoolDepth).
    qint64 blockedTables = 0;
    qint64 heldRows = 0;
    qint64 mqttQueueDepth = 0;
    bool lineOnline = false;
    MetricHistogram pollSeconds;
    double startTimeSeconds = 0; // unix time of the process start
};

// The bounds of the poll duration histogram, in seconds.
std::vector<double> pollDurationBounds();

// The snapshot as metric families (names movira_*, process_start_time_seconds).
std::vector<MetricFamily> healthFamilies(const HealthSnapshot& snapshot);

class HealthMetrics : public QObject {
    Q_OBJECT
public:
    using Depth = std::function<qint64()>;
    using Clock = std::function<qint64()>; // monotonic milliseconds

    explicit HealthMetrics(QObject* parent = nullptr);

    // Counts what session reports from now on.
    void watch(const AcquisitionSession& session);
    // Instruments 1 .. count - 1 are listed before their first poll.
    void setInstrumentCount(int count);
    void setLabels(const QString& station, const QString& database);
    // Rows waiting in the local spool while the server is away.
    void setSpoolDepthSource(Depth source) { m_spoolDepth = std::move(source); }
    // Tables that cannot be written and the rows held back for them.
    void setBlockedTablesSource(Depth source) { m_blockedTables = std::move(source); }
    void setHeldRowsSource(Depth source) { m_heldRows = std::move(source); }
    // Messages waiting to be published; 0 while no publisher is set.
    void setMqttQueueDepthSource(Depth source) { m_mqttQueueDepth = std::move(source); }
    // For tests: the clock of the ages and the process's start time.
    void setClock(Clock clock);
    void setStartTime(double unixSeconds) { m_startTime = unixSeconds; }

    // What the session's signals carry.
    void takePoll(const PollResult& result);
    void takeRecorded(int n);
    void takeDatabaseError() { ++m_databaseErrors; }
    void setLineOnline(bool online) { m_lineOnline = online; }

    HealthSnapshot snapshot() const;
    // The exposition text of snapshot().
    QByteArray exposition() const { return renderExposition(healthFamilies(snapshot())); }

private:
    struct Counts {
        qint64 polls = 0;
        qint64 failedReads = 0;
        qint64 rowsStored = 0;
        bool latched = false;
        qint64 lastGoodMs = -1; // never
    };
    Counts* counts(int n);

    Clock m_clock;
    qint64 m_startMs = 0;
    double m_startTime = 0;
    QString m_station;
    QString m_database;
    std::vector<Counts> m_instruments; // by instrument number; 0 unused
    qint64 m_databaseErrors = 0;
    bool m_lineOnline = false;
    MetricHistogram m_pollSeconds;
    Depth m_spoolDepth;
    Depth m_blockedTables;
    Depth m_heldRows;
    Depth m_mqttQueueDepth;
};
