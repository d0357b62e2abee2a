/*
 * Runs the acquisition of one program folder and turns its signals into log lines, row counts and
 * a JSON status. start() loads the settings, opens the database, builds the journal, recorder,
 * session and watcher on it and opens the port last; when a step fails, fail() closes what was
 * opened and keeps the reason. After that the session drives the code through the slots set in
 * connectSession(), which update one InstrumentState per instrument. status(), rows() and
 * resetInstrument() work from that state and the model, and stop() takes things down in the order
 * the closing event needs.
 */
#include "recorder_service.h"

#include "acquisition/acquisition_session.h"
#include "acquisition/event_watcher.h"
#include "acquisition/poll.h"
#include "acquisition/port_names.h"
#include "acquisition/program_settings.h"
#include "config/config_file.h"
#include "network/mqtt_publisher.h"
#include "storage/database_error.h"
#include "storage/event_journal.h"
#include "storage/held_row_queue.h"
#include "storage/server_row_writer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>

#include <utility>

namespace {

QString instrumentText(int n) {
    return QStringLiteral("Instrumento %1").arg(n);
}

QString failedReadsText(int failures) {
    return failures == 1 ? QStringLiteral("1 lectura fallida")
                         : QStringLiteral("%1 lecturas fallidas").arg(failures);
}

// The station's figures of the status.
QJsonObject healthObject(const HealthSnapshot& h) {
    // startTimeSeconds is turned into milliseconds for Qt: 1700000000 becomes 1700000000000. The
    // ISO text then shows whole seconds.
    return QJsonObject{
        {QStringLiteral("station"), h.station},
        {QStringLiteral("databaseErrors"), h.databaseErrors},
        {QStringLiteral("spoolDepth"), h.spoolDepth},
        {QStringLiteral("blockedTables"), h.blockedTables},
        {QStringLiteral("heldRows"), h.heldRows},
        {QStringLiteral("mqttQueueDepth"), h.mqttQueueDepth},
        {QStringLiteral("lineOnline"), h.lineOnline},
        {QStringLiteral("polls"), qint64(h.pollSeconds.count)},
        {QStringLiteral("pollSecondsSum"), h.pollSeconds.sum},
        {QStringLiteral("startTime"),
         QDateTime::fromMSecsSinceEpoch(qint64(h.startTimeSeconds * 1000))
             .toString(Qt::ISODate)},
    };
}

// When a latched instrument was last tried, for the status; empty when it
// has not been since it latched.
QString lastTryText(const AcquisitionSession* session, int n) {
    // status() can be called before start() has made the session.
    if (!session) return {};
    const QDateTime when = session->reprobe().lastTry(n);
    return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

} // namespace

RecorderService::RecorderService(const QString& home, const QString& database, Log log,
                                 QObject* parent)
    : QObject(parent), m_home(home), m_database(database), m_log(std::move(log)) {
    // One attempt per exchange, as the main window sets its link.
    m_link.setRetries(0);
}

RecorderService::~RecorderService() {
    // Covers an owner that did not call stop(). After stop() or a failed start it returns at once.
    stop();
}

// Leaves the service as stopped: with m_stopped set, a later stop(), the destructor's included,
// writes no closing event and no total for a run that never began. The result is false in every
// case, so that start() can return it directly.
bool RecorderService::fail(const QString& text) {
    m_failure = text;
    if (m_session) {
        m_session->stopClock();
        m_session->stop(); // a start that failed on the port is still marked as on
    }
    m_db.close();
    m_stopped = true;
    return false;
}

bool RecorderService::start() {
    const QString ini = iniPathFor(m_home);
    // Without its file a folder gives the defaults: no instruments and COM1,
    // surely not what a recorder at boot was meant to run with.
    if (!QFileInfo::exists(ini))
        return fail(QStringLiteral("No existe el archivo de configuración %1").arg(ini));
    QStringList warnings;
    loadProgramSettings(m_model, m_home, &warnings);
    prepareInstruments(m_model);
    for (const QString& w : std::as_const(warnings))
        m_log(QStringLiteral("Configuración: ") + w);
    // Said in the log but not a failure: the start goes on, and the line explains why no rows
    // appear.
    if (m_model.Config.Pedir_Partida)
        m_log(QStringLiteral("La configuración pide un nombre de partida antes de grabar: sin "
                             "ventanas no se graba ninguna fila"));
    // Instruments are numbered from 1 and entry 0 is left unused, so CantidadAparatos is one more
    // than their number: 4 means instruments 1 to 3. The row counts start from zero here.
    m_instruments.assign(std::size_t(m_model.CantidadAparatos.load()), InstrumentState{});

    // A server's spool file goes beside this folder's configuration.
    m_db.setProgramDir(m_home);
    try {
        // Shared with readers: a viewer, movira-cli or sqlite3 may read the
        // file while it records; the writer lock keeps other writers out.
        m_db.open(m_database, TDatabase::Access::Record);
    } catch (const TDatabaseError& e) {
        return fail(
            QStringLiteral("No se pudo abrir la base de datos: %1. %2").arg(m_database, e.text()));
    }
    // A recorder that cannot store a row must not look as if it ran: systemd
    // restarts it until the file can be written.
    if (m_db.isReadOnly())
        return fail(QStringLiteral("No se puede grabar en la base de datos %1: es de solo "
                                   "lectura (permisos del archivo, de su carpeta o del disco)")
                        .arg(m_db.path()));
    // heldRows() can be null; readerWait() makes the same test.
    if (HeldRowQueue* held = m_db.heldRows())
        connect(held, &HeldRowQueue::notice, this, [this](const QString& line) { m_log(line); });
    // Made once the database is open, because it writes there, and before the watcher, which needs
    // both the journal and the session.
    m_journal = std::make_unique<EventJournal>(m_db);
    // An empty text means the problem is over, and that gets a line too.
    connect(m_journal.get(), &EventJournal::problemChanged, this, [this](const QString& text) {
        m_log(text.isEmpty() ? QStringLiteral("Diario de eventos: se guardan de nuevo") : text);
    });
    m_journal->append({QDateTime::currentDateTime(), EventKind::DatabaseOpened, 0, 0,
                       QStringLiteral("Base de datos abierta por el registrador: %1")
                           .arg(m_db.path()),
                       {}, {}});
    m_recorder = std::make_unique<TRecorder>(m_model, m_db);
    m_session = std::make_unique<AcquisitionSession>(m_model, m_link);
    m_session->setRecorder(m_recorder.get());
    m_session->setReprobeInterval(m_reprobeSeconds);
    m_watcher = std::make_unique<EventWatcher>(*m_session, *m_journal);
    // The slots, the health figures and the publisher are all connected before the first tick and
    // before the session starts, so they miss nothing of the first poll.
    connectSession();
    watchHealth();
    startMqtt();

    // As the main window's clock does before acquisition starts: the first
    // poll of the run records every instrument that records.
    m_session->tick();
    m_session->startClock();
    QString warning;
    QString portFailure;
    // These two slots write into local variables, so both are disconnected right after start()
    // returns, before the variables go. Only what the session emits during that call is caught,
    // which is enough to explain a port that does not open.
    const auto warned = connect(&m_link, &TMoviraComm::portWarning, this,
                                [&warning](const QString& text) { warning = text; });
    const auto failed = connect(m_session.get(), &AcquisitionSession::portOpenFailed, this,
                                [&portFailure](const QString& text) { portFailure = text; });
    const bool online = m_session->start();
    disconnect(warned);
    disconnect(failed);
    if (!online) {
        const QString port = m_model.Config.Puerto;
        // The session's own reason is preferred to the general text. The device path follows in
        // parentheses and, after a colon, the port's warning if one came.
        QString text = portFailure.isEmpty() ? portOpenFailureText(port) : portFailure;
        text += QStringLiteral(" (%1").arg(portDevicePath(port, m_home));
        if (!warning.isEmpty()) text += QStringLiteral(": ") + warning;
        text += QLatin1Char(')');
        return fail(text);
    }
    // From here on lineLost and lineRestored keep this flag up to date.
    m_online = true;
    m_log(startLine());
    return true;
}

QString RecorderService::startLine() const {
    const InstrumentModel& m = m_model;
    QStringList parts;
    for (int n = 1; n < m.CantidadAparatos.load(); ++n) {
        const TarrayConfig& c = m.ArrayConfig[std::size_t(n)];
        QString part = QStringLiteral("%1 «%2» dirección %3").arg(n).arg(c.Titulo).arg(c.ID);
        // The first case that holds decides the text, so a disabled instrument is not also called
        // unrecorded. Sincronismo puts the common period before the instrument's own: with
        // TiempoSinc 60 and Barrido 10 the line says 60 s.
        if (!c.Habilitado)
            part += QStringLiteral(" deshabilitado");
        else if (!c.SalvarTabla)
            part += QStringLiteral(" sin grabar");
        else if (m.Config.Sincronismo)
            part += QStringLiteral(" graba cada %1 s sincronizado").arg(m.Config.TiempoSinc);
        else
            part += QStringLiteral(" graba cada %1 s").arg(c.Barrido);
        parts << part;
    }
    QString port = m.Config.Puerto;
    const QString device = portDevicePath(port, m_home);
    // The device path is added only when it differs from the configured name.
    if (device != port) port += QStringLiteral(" (%1)").arg(device);
    return QStringLiteral("En marcha: puerto %1, base de datos %2, %3 instrumentos: %4")
        .arg(port, m_db.path())
        .arg(m.instrumentCount())
        .arg(parts.isEmpty() ? QStringLiteral("ninguno") : parts.join(QStringLiteral("; ")));
}

// Publishing on the plant's broker when [MQTT] Habilitado=1 or --mqtt asks;
// its problems are log lines, and recording never waits for it.
void RecorderService::startMqtt() {
    MqttSettings settings = loadMqttSettings(m_home);
    // A server set on the service turns publishing on even where the folder has it off. It
    // replaces the host and port and leaves the other settings as loaded.
    if (m_mqttServer) {
        settings.Habilitado = true;
        settings.Servidor = m_mqttServer->host;
        settings.Puerto = m_mqttServer->port;
    }
    if (!settings.Habilitado) return;
    const QString spool = MqttPublisher::spoolFileFor(m_home, settings.station());
    m_mqtt = std::make_unique<MqttPublisher>(settings, spool);
    // Unlike the journal's handler, this one logs nothing for an empty text.
    connect(m_mqtt.get(), &MqttPublisher::problemChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) m_log(text);
    });
    connect(m_mqtt.get(), &MqttPublisher::notice, this, [this](const QString& line) { m_log(line); });
    m_mqtt->follow(*m_session, m_model);
    m_mqtt->follow(*m_journal);
    // The scraper sees the rows waiting for the broker (asked on this thread).
    m_metrics.setMqttQueueDepthSource(
        [this] { return m_mqtt ? qint64(m_mqtt->queuedRows()) : qint64(0); });
    m_log(QStringLiteral("MQTT: se publica en %1 bajo %2/")
              .arg(settings.serverText(), m_mqtt->topics().base()));
}

void RecorderService::connectSession() {
    AcquisitionSession& s = *m_session;
    connect(&s, &AcquisitionSession::reading, this, &RecorderService::onReading);
    connect(&s, &AcquisitionSession::recorded, this, [this](int n) { onRecorded(n); });
    connect(&s, &AcquisitionSession::pollFailed, this, &RecorderService::onPollFailed);
    connect(&s, &AcquisitionSession::latchCleared, this,
            [this](int n, AcquisitionSession::LatchClear cause) { onLatchCleared(n, int(cause)); });
    // Losing the port changes only m_online; running() goes on asking the session. status() can
    // therefore tell a recorder without its port from a stopped one.
    connect(&s, &AcquisitionSession::lineLost, this, [this] {
        m_online = false;
        m_log(QStringLiteral("Puerto desconectado: %1; se intenta abrir de nuevo cada segundo")
                  .arg(m_model.Config.Puerto));
    });
    connect(&s, &AcquisitionSession::lineRestored, this, [this] {
        m_online = true;
        m_log(QStringLiteral("Puerto %1 abierto de nuevo: sistema en línea")
                  .arg(m_model.Config.Puerto));
    });
}

void RecorderService::watchHealth() {
    m_metrics.setInstrumentCount(m_model.CantidadAparatos.load());
    m_metrics.setLabels(m_db.target().isServer() ? m_db.target().station : QString(), m_db.path());
    // The sources are functions, so the figures are taken when asked for and not fixed at the
    // start, when a server's writer may not exist yet.
    m_metrics.setSpoolDepthSource([this] { return writerCounters().inSpool; });
    m_metrics.setBlockedTablesSource([this] { return qint64(writerCounters().blockedTables); });
    m_metrics.setHeldRowsSource([this] { return writerCounters().heldRows; });
    m_metrics.watch(*m_session);
}

// The server writer's figures (rows in the spool, tables that cannot be
// written); a file has none.
ServerRowWriter::Counters RecorderService::writerCounters() const {
    if (!m_db.isServer()) return {};
    const ServerRowWriter* writer = m_db.startedRowWriter();
    // A server whose writer has not started gives default counters, just as a file does, so
    // callers need no test of their own.
    return writer ? writer->counters() : ServerRowWriter::Counters{};
}

RecorderService::InstrumentState* RecorderService::state(int n) {
    // With three instruments the vector has four entries and n may be 1, 2 or 3. Anything else
    // gives null, which every slot using this must test before it writes.
    if (n < 1 || n >= int(m_instruments.size())) return nullptr;
    return &m_instruments[std::size_t(n)];
}

// On the session's thread inside the poll.
void RecorderService::onReading(const PanelReading& reading, const StoredReading& texts) {
    const int n = reading.Instrument;
    InstrumentState* s = state(n);
    if (!s) return;
    s->VM = texts.VM;
    s->SP = texts.SP;
    s->Pot = texts.Pot;
    s->AL1 = texts.AL1;
    s->AL2 = texts.AL2;
    s->AL3 = texts.AL3;
    s->AL4 = texts.AL4;
    s->time = texts.Date + QLatin1Char(' ') + texts.Time;
    // One line when an instrument starts failing, latches or answers again;
    // nothing for the polls in between.
    const int failures = reading.ErroresConsulta;
    // The latch is tested first, whatever failing says, so an instrument already known to fail
    // still gets its latch line. Without a latch, readings with 1, 2 and 0 failures give a line at
    // the 1, nothing at the 2 and the recovery line at the 0.
    if (reading.FaultLatched) {
        s->failing = true;
        m_log(latchedLine(n, failures));
    } else if (failures > 0 && !s->failing) {
        s->failing = true;
        m_log(QStringLiteral("%1: %2").arg(instrumentText(n), failedReadsText(failures)));
    } else if (failures == 0 && s->failing) {
        s->failing = false;
        m_log(QStringLiteral("%1: responde de nuevo").arg(instrumentText(n)));
    }
}

// What happens to a latched instrument depends on re-probing; the line says it
// once, and nothing more is logged until it answers.
QString RecorderService::latchedLine(int n, int failures) const {
    const QString then =
        m_reprobeSeconds > 0
            ? QStringLiteral("se reintenta cada %1 s con una lectura").arg(m_reprobeSeconds)
            : QStringLiteral("no se consulta más hasta que se reinicie el registrador");
    return QStringLiteral("%1: en falla (%2 en una consulta); %3")
        .arg(instrumentText(n), failedReadsText(failures), then);
}

void RecorderService::onLatchCleared(int n, int cause) {
    InstrumentState* s = state(n);
    if (!s) return;
    if (cause == int(AcquisitionSession::LatchClear::Reprobe)) {
        // Its answer is the news; the next good poll says nothing more.
        s->failing = false;
        m_log(QStringLiteral("%1: responde de nuevo, se graba otra vez").arg(instrumentText(n)));
        return;
    }
    // failing is left set here: a reset only allows polling again and does not prove that the
    // instrument answers. The next reading without failures clears it in onReading() and logs the
    // recovery.
    m_log(QStringLiteral("%1: falla repuesta a pedido (movira-cli reset); se consulta de nuevo")
              .arg(instrumentText(n)));
}

QJsonObject RecorderService::resetInstrument(int n) {
    const int count = m_model.CantidadAparatos.load() - 1;
    // running() is tested first because it also ensures that m_session exists for clearLatch()
    // below. With CantidadAparatos at 4, count is 3, so n = 4 gets the error that names 3
    // instruments. The size of m_instruments is checked too, as it was fixed at the start while
    // the model's count is read now.
    if (!running() || n < 1 || n > count || n >= int(m_instruments.size()))
        return {{QStringLiteral("instrument"), n},
                {QStringLiteral("error"),
                 running() ? QStringLiteral("%1 no existe: la carpeta tiene %2 instrumentos")
                                 .arg(instrumentText(n))
                                 .arg(count)
                           : QStringLiteral("el registrador no está adquiriendo")}};
    // An instrument that was not latched is no error: the answer has cleared false and a message
    // saying so.
    const bool cleared = m_session->clearLatch(n, AcquisitionSession::LatchClear::Remote);
    return {{QStringLiteral("instrument"), n},
            {QStringLiteral("cleared"), cleared},
            {QStringLiteral("message"),
             cleared
                 ? QStringLiteral("%1: falla repuesta; se consulta de nuevo").arg(instrumentText(n))
                 : QStringLiteral("%1 no está en falla: nada que reponer").arg(instrumentText(n))}};
}

void RecorderService::onRecorded(int n) {
    InstrumentState* s = state(n);
    if (!s) return;
    ++s->rows;
    // Ends the run of failures begun in onPollFailed(), so that a later failure is logged again.
    if (s->storeFailing) {
        s->storeFailing = false;
        m_log(QStringLiteral("%1: se graba de nuevo").arg(instrumentText(n)));
    }
}

// A poll's row could not be stored; it is retried at every poll of the
// instrument, so only the first failure of a run of them is logged.
void RecorderService::onPollFailed(const QString& text) {
    // The signal carries only a text, so the instrument is the one the model says is being polled.
    // This relies on the slot running during that same poll. A number without a state has nowhere
    // to remember the failure, so each such error is logged.
    const int n = m_model.AparatoConsultado.load();
    InstrumentState* s = state(n);
    if (!s) {
        m_log(QStringLiteral("Error: ") + text);
        return;
    }
    // Kept apart from failing: an instrument may answer well while its rows cannot be stored.
    if (s->storeFailing) return;
    s->storeFailing = true;
    // An error text may span several lines, and the log takes one per event. Both texts go into a
    // single arg() call below, so a "%1" inside the error is not taken for a place to fill.
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_log(QStringLiteral("%1: no se pudo grabar: %2").arg(instrumentText(n), oneLine));
}

void RecorderService::stop() {
    if (m_stopped) return;
    // Set before any of the work, so a call that arrives during the wait below, or the
    // destructor's later one, returns at once.
    m_stopped = true;
    if (m_session) {
        // The session ends before the journal's last event, so the closing event comes after the
        // run's rows. That event needs the database still open, and the publisher outlives both so
        // that it can send what they left.
        m_session->stopClock();
        m_session->stop();
    }
    // A service stopped before start() reached the journal has nothing to append to.
    if (m_journal && m_db.isOpen())
        m_journal->append({QDateTime::currentDateTime(), EventKind::DatabaseClosed, 0, 0,
                           QStringLiteral("Base de datos cerrada por el registrador"), {}, {}});
    m_db.close();
    if (m_mqtt) {
        // The last rows and the closing event have a moment to be acknowledged.
        m_mqtt->waitIdle(2000);
        // Read before reset() destroys the publisher. Afterwards m_mqtt is null, which status()
        // and the queue depth source both test for.
        const int waiting = m_mqtt->queuedRows();
        m_mqtt.reset();
        if (waiting > 0)
            m_log(QStringLiteral("MQTT: %1 mensajes quedan en la cola para la próxima ejecución")
                      .arg(waiting));
    }
    QStringList parts;
    qint64 total = 0;
    for (int n = 1; n < int(m_instruments.size()); ++n) {
        // Rows of 120 and 118 give "Detenido: 238 filas grabadas (1: 120, 2: 118)".
        total += m_instruments[std::size_t(n)].rows;
        parts << QStringLiteral("%1: %2").arg(n).arg(m_instruments[std::size_t(n)].rows);
    }
    m_log(QStringLiteral("Detenido: %1 filas grabadas (%2)")
              .arg(total)
              .arg(parts.isEmpty() ? QStringLiteral("ningún instrumento")
                                   : parts.join(QStringLiteral(", "))));
}

// Rows of a file that wait for a reader to let go of it.
QJsonObject RecorderService::readerWait() const {
    // Without an open database or a queue the answer has only rows, at 0. Whoever reads this JSON
    // must not count on the other keys.
    const HeldRowQueue* held = m_db.isOpen() ? m_db.heldRows() : nullptr;
    if (!held) return {{QStringLiteral("rows"), 0}};
    QJsonObject wait{{QStringLiteral("rows"), held->waiting()},
                     {QStringLiteral("writtenAfterWaiting"), held->writtenAfterWaiting()}};
    // since is present only while rows are waiting; with none there is no moment to give.
    if (held->waiting() > 0)
        wait.insert(QStringLiteral("since"), held->waitingSince().toString(Qt::ISODate));
    return wait;
}

bool RecorderService::running() const {
    // m_stopped is needed besides the session, because after a failed start or a stop() the
    // session object is still there.
    return !m_stopped && m_session && m_session->running();
}

qint64 RecorderService::rows(int n) const {
    // The counts outlive stop(), until another start() resets them. A number out of range gives 0.
    return n >= 1 && n < int(m_instruments.size()) ? m_instruments[std::size_t(n)].rows : 0;
}

QJsonObject RecorderService::status() const {
    QJsonArray instruments;
    // Before start() has sized m_instruments it is empty, so the list comes out empty too.
    for (int n = 1; n < int(m_instruments.size()); ++n) {
        const auto i = std::size_t(n);
        const InstrumentState& s = m_instruments[i];
        // The entry joins three sources: the settings, the live panel in the model and the texts
        // onReading() kept from the last reading. Until a first reading those texts are still the
        // initial ones.
        instruments.append(QJsonObject{
            {QStringLiteral("n"), n},
            {QStringLiteral("title"), m_model.ArrayConfig[i].Titulo},
            {QStringLiteral("address"), int(m_model.Paneles[i].Direccion)},
            {QStringLiteral("enabled"), m_model.Paneles[i].Habilitado},
            {QStringLiteral("recording"), m_model.ArrayConfig[i].SalvarTabla},
            {QStringLiteral("time"), s.time},
            {QStringLiteral("VM"), s.VM},
            {QStringLiteral("SP"), s.SP},
            {QStringLiteral("Pot"), s.Pot},
            {QStringLiteral("AL1"), s.AL1},
            {QStringLiteral("AL2"), s.AL2},
            {QStringLiteral("AL3"), s.AL3},
            {QStringLiteral("AL4"), s.AL4},
            {QStringLiteral("EnFalla"), m_model.Paneles[i].EnFalla},
            {QStringLiteral("lastTry"), lastTryText(m_session.get(), n)},
            {QStringLiteral("rows"), s.rows},
        });
    }
    const HealthSnapshot health = m_metrics.snapshot();
    QJsonObject healthFigures = healthObject(health);
    healthFigures.insert(QStringLiteral("blockedTableNames"),
                         QJsonArray::fromStringList(writerCounters().blockedTableNames));
    // The loop above starts at 1, so instrument n sits at index n - 1: the figures of instrument 3
    // go into entry 2. Figures for a number outside the list are passed over.
    for (const InstrumentHealth& h : health.instruments) {
        if (h.instrument < 1 || h.instrument > instruments.size()) continue;
        // toObject() gives a copy, so the entry must be put back once the figures are in.
        QJsonObject o = instruments[h.instrument - 1].toObject();
        o.insert(QStringLiteral("polls"), h.polls);
        o.insert(QStringLiteral("failedReads"), h.failedReads);
        o.insert(QStringLiteral("latched"), h.latched);
        o.insert(QStringLiteral("lastGoodAgeSeconds"), h.lastGoodAgeSeconds);
        instruments[h.instrument - 1] = o;
    }
    // online asks running() as well, because stop() itself leaves m_online as it was. database is
    // the path actually open or, while closed, the name given to the constructor. mqtt is null
    // without a publisher, which includes the time after stop().
    return QJsonObject{
        {QStringLiteral("running"), running()},
        {QStringLiteral("online"), running() && m_online},
        {QStringLiteral("port"), m_model.Config.Puerto},
        {QStringLiteral("database"), m_db.isOpen() ? m_db.path() : m_database},
        {QStringLiteral("home"), m_home},
        {QStringLiteral("socket"), m_statusSocket},
        {QStringLiteral("reprobeSeconds"), m_reprobeSeconds},
        {QStringLiteral("instruments"), instruments},
        {QStringLiteral("health"), healthFigures},
        {QStringLiteral("readerWait"), readerWait()},
        {QStringLiteral("mqtt"),
         m_mqtt ? QJsonValue(QJsonObject{{QStringLiteral("connected"), m_mqtt->connected()},
                                         {QStringLiteral("queued"), m_mqtt->queuedRows()},
                                         {QStringLiteral("problem"), m_mqtt->problem()}})
                : QJsonValue(QJsonValue::Null)},
    };
}
