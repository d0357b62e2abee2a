/*
 * Keeps running counts of polls, failures, stored rows and line state, and turns them into metric
 * families. The session's signals connected in watch update the counts as they arrive. snapshot
 * then copies them into a plain HealthSnapshot, asking the queue and spool callbacks for their
 * present depth, and healthFamilies builds the output from that copy alone, without touching the
 * live object. Ages are measured with m_clock in milliseconds, while the process start time comes
 * from the system's date and time.
 */
#include "acquisition/health_metrics.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/poll.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <memory>

namespace {

// The family comes back without samples; the caller adds them.
MetricFamily family(const char* name, const char* help, MetricType type) {
    return MetricFamily{QString::fromLatin1(name), QString::fromUtf8(help), type, {}};
}

} // namespace

// Upper bounds in seconds, the unit of PollResult::Seconds, in ascending order.
std::vector<double> pollDurationBounds() {
    return {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
}

std::vector<MetricFamily> healthFamilies(const HealthSnapshot& s) {
    const MetricLabels station{{QStringLiteral("station"), s.station}};
    const MetricLabels database{{QStringLiteral("station"), s.station},
                                {QStringLiteral("database"), s.database}};
    MetricFamily polls = family("movira_instrument_polls_total",
                                "Polls of the instrument.", MetricType::Counter);
    MetricFamily failed = family("movira_instrument_failed_reads_total",
                                 "Reads of the instrument that failed.", MetricType::Counter);
    MetricFamily latched =
        family("movira_instrument_latched",
               "1 while the instrument's fault is latched (it is no longer polled).",
               MetricType::Gauge);
    MetricFamily age = family("movira_instrument_last_good_reading_age_seconds",
                              "Seconds since the last poll of the instrument without a failed "
                              "read (since the start while it has had none).",
                              MetricType::Gauge);
    MetricFamily rows = family("movira_instrument_rows_stored_total",
                               "Rows of the instrument stored.", MetricType::Counter);
    // One pass fills five families. Each instrument extends its own copy of the station labels, so
    // station itself stays fit for the line and queue samples further down. With no instruments
    // these families are still returned, but empty.
    for (const InstrumentHealth& i : s.instruments) {
        MetricLabels labels = station;
        labels.emplace_back(QStringLiteral("instrument"), QString::number(i.instrument));
        polls.samples.push_back({{}, labels, double(i.polls)});
        failed.samples.push_back({{}, labels, double(i.failedReads)});
        latched.samples.push_back({{}, labels, i.latched ? 1.0 : 0.0});
        age.samples.push_back({{}, labels, i.lastGoodAgeSeconds});
        rows.samples.push_back({{}, labels, double(i.rowsStored)});
    }
    MetricFamily errors = family("movira_database_errors_total",
                                 "Rows that could not be stored (each retry counts).",
                                 MetricType::Counter);
    errors.samples.push_back({{}, database, double(s.databaseErrors)});
    MetricFamily spool = family("movira_database_spool_rows",
                                "Rows waiting in the local spool until the server answers.",
                                MetricType::Gauge);
    spool.samples.push_back({{}, database, double(s.spoolDepth)});
    MetricFamily blocked =
        family("movira_database_blocked_tables",
               "Tables the server refuses rows for while it answers (missing, not writable).",
               MetricType::Gauge);
    blocked.samples.push_back({{}, database, double(s.blockedTables)});
    MetricFamily held = family("movira_database_held_rows",
                               "Rows waiting in the spool for a table that cannot be written.",
                               MetricType::Gauge);
    held.samples.push_back({{}, database, double(s.heldRows)});
    MetricFamily mqtt = family("movira_mqtt_queue_messages",
                               "Messages waiting to be published.", MetricType::Gauge);
    mqtt.samples.push_back({{}, station, double(s.mqttQueueDepth)});
    MetricFamily line = family("movira_line_online",
                               "1 while the serial line is open and polled.", MetricType::Gauge);
    line.samples.push_back({{}, station, s.lineOnline ? 1.0 : 0.0});
    MetricFamily duration = family("movira_poll_duration_seconds",
                                   "Time the reads of one poll took on the line.",
                                   MetricType::Histogram);
    appendHistogram(duration, station, s.pollSeconds);
    MetricFamily start = family("process_start_time_seconds",
                                "Start time of the process since unix epoch in seconds.",
                                MetricType::Gauge);
    // The start time belongs to the process, so it carries neither station nor database label.
    start.samples.push_back({{}, {}, s.startTimeSeconds});
    return {polls, failed, latched, age, rows, errors, spool, blocked, held, mqtt, line,
            duration, start};
}

HealthMetrics::HealthMetrics(QObject* parent)
    : QObject(parent), m_startTime(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0),
      m_pollSeconds(pollDurationBounds()) {
    // The lambda shares ownership of the timer, which therefore lives as long as any copy of the
    // clock. QElapsedTimer is used instead of the date so that setting the system's time does not
    // distort the ages where a monotonic clock exists.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
}

void HealthMetrics::setClock(Clock clock) {
    m_clock = std::move(clock);
    // The new clock may count from another zero, so the start is read again from it. Stamps of
    // earlier good polls are not converted: set the clock before the first poll. An empty function
    // would throw here.
    m_startMs = m_clock();
}

void HealthMetrics::watch(const AcquisitionSession& session) {
    // Each call adds a further set of connections, so watching the same session twice would count
    // every poll and row twice.
    connect(&session, &AcquisitionSession::polled, this, &HealthMetrics::takePoll);
    connect(&session, &AcquisitionSession::recorded, this,
            [this](int n, const StoredReading&) { takeRecorded(n); });
    connect(&session, &AcquisitionSession::pollFailed, this, [this] { takeDatabaseError(); });
    // Clears the flag at once; otherwise the gauge would show a latch until the instrument's next
    // poll.
    connect(&session, &AcquisitionSession::latchCleared, this, [this](int n) {
        if (Counts* c = counts(n)) c->latched = false;
    });
    connect(&session, &AcquisitionSession::started, this, [this] { setLineOnline(true); });
    connect(&session, &AcquisitionSession::lineRestored, this, [this] { setLineOnline(true); });
    connect(&session, &AcquisitionSession::lineLost, this, [this] { setLineOnline(false); });
    connect(&session, &AcquisitionSession::stopped, this, [this] { setLineOnline(false); });
}

void HealthMetrics::setInstrumentCount(int count) {
    // The count includes the unused slot 0, hence the limit of MaxInstruments + 1: 5 makes room
    // for instruments 1 to 4. The list only grows, so counts already gathered are kept.
    if (count > 0 && count <= MaxInstruments + 1 && std::size_t(count) > m_instruments.size())
        m_instruments.resize(std::size_t(count));
}

void HealthMetrics::setLabels(const QString& station, const QString& database) {
    m_station = station;
    m_database = database;
}

HealthMetrics::Counts* HealthMetrics::counts(int n) {
    // A number beyond the model's instruments is none and is not counted.
    if (n < 1 || n > MaxInstruments) return nullptr;
    // Indexed by instrument number, so a first poll of 7 also creates 1 to 6, which then appear in
    // the snapshot with zero counts. Growth may move the entries: use the returned pointer before
    // calling counts again.
    if (std::size_t(n) >= m_instruments.size()) m_instruments.resize(std::size_t(n) + 1);
    return &m_instruments[std::size_t(n)];
}

void HealthMetrics::takePoll(const PollResult& result) {
    // Observed before the number is checked, so the histogram also takes in a poll whose
    // instrument number is rejected below.
    m_pollSeconds.observe(result.Seconds);
    Counts* c = counts(result.Panel.Instrument);
    if (!c) return;
    ++c->polls;
    c->failedReads += result.Panel.ErroresConsulta;
    c->latched = result.Panel.EnFalla;
    // One failed read, or a fault still latched, leaves the stamp as it was, and the reported age
    // keeps growing.
    if (result.Panel.ErroresConsulta == 0 && !result.Panel.EnFalla) c->lastGoodMs = m_clock();
}

void HealthMetrics::takeRecorded(int n) {
    if (Counts* c = counts(n)) ++c->rowsStored;
}

HealthSnapshot HealthMetrics::snapshot() const {
    HealthSnapshot s;
    s.station = m_station;
    s.database = m_database;
    const qint64 now = m_clock();
    for (std::size_t n = 1; n < m_instruments.size(); ++n) {
        const Counts& c = m_instruments[n];
        // A negative stamp means no good poll yet, so the age runs from the start. With a start at
        // 0 and now at 42000 that gives 42 s; after a good poll at 40000 it gives 2 s.
        const qint64 since = c.lastGoodMs < 0 ? m_startMs : c.lastGoodMs;
        s.instruments.push_back({int(n), c.polls, c.failedReads, c.rowsStored, c.latched,
                                 double(now - since) / 1000.0});
    }
    s.databaseErrors = m_databaseErrors;
    // These four depths are asked for at the moment of the snapshot, on the caller's thread; a
    // source that was not set reports 0.
    s.spoolDepth = m_spoolDepth ? m_spoolDepth() : 0;
    s.blockedTables = m_blockedTables ? m_blockedTables() : 0;
    s.heldRows = m_heldRows ? m_heldRows() : 0;
    s.mqttQueueDepth = m_mqttQueueDepth ? m_mqttQueueDepth() : 0;
    s.lineOnline = m_lineOnline;
    s.pollSeconds = m_pollSeconds;
    s.startTimeSeconds = m_startTime;
    return s;
}
