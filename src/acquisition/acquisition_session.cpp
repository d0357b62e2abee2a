#include "acquisition/acquisition_session.h"

#include "acquisition/acquisition.h"
#include "acquisition/port_names.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "config/config_file.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTimer>

#include <chrono>
#include <exception>
#include <thread>

Q_LOGGING_CATEGORY(lcSession, "movira.acquisition.session", QtInfoMsg)

namespace {

constexpr int StopWaitMs = 500;
constexpr int ClockIntervalMs = 1000;
// The quiet gap the line wants before a request, as before every read of a poll.
constexpr auto ProbePause = std::chrono::milliseconds(3);

// Waits ms milliseconds: timers, painting and the worker's hand-overs go on,
// user input waits until the end.
void waitWithoutInput(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Error desconocido");
}

} // namespace

AcquisitionSession::AcquisitionSession(InstrumentModel& model, TMoviraComm& link, QObject* parent)
    : QObject(parent), m_model(model), m_link(link) {
    HiloAdquisicion = std::make_unique<TAdquirirThread>(m_model, static_cast<PollCycle&>(*this));
    // The worker does not wait for whoever shows the error.
    HiloAdquisicion->setErrorHandler(
        [this](std::exception_ptr error) { Q_EMIT pollFailed(errorText(error)); });
}

AcquisitionSession::~AcquisitionSession() {
    waitForAwayWork();
    HiloAdquisicion->endRun();
    runQueuedWork();
    if (m_model.EstadoPuerto.Handle != InvalidPortHandle) closeLine();
}

std::optional<PollJob> AcquisitionSession::prepare(int n) {
    std::optional<PollJob> job = pollJobFor(m_model, n);
    if (job) Q_EMIT statusText(QStringLiteral("Consultando en linea: %1").arg(n));
    return job;
}

LineResults AcquisitionSession::read(const PollJob& job) {
    return readInstrument(m_link, m_model.EstadoPuerto.Handle, job);
}

void AcquisitionSession::finish(const PollJob& job, const LineResults& results) {
    takePoll(applyPoll(m_model, job, results));
}

void AcquisitionSession::between() {
    runQueuedWork();
}

// One try of the latched instrument whose turn it is, if any; its answer is
// taken on this session's thread.
void AcquisitionSession::betweenScans() {
    if (m_reprobeSeconds.load() <= 0) return;
    std::optional<ProbeJob> job;
    HiloAdquisicion->onGuiThread([this, &job] {
        if (HiloAdquisicion->endRequested()) return;
        if (const std::optional<int> n = m_reprobe.next(latchedInstruments(m_model)))
            job = probeJobFor(m_model, *n);
    });
    if (!job || HiloAdquisicion->endRequested()) return;
    const bool answered = probe(*job);
    HiloAdquisicion->onGuiThread([this, &job, answered] {
        m_reprobe.tried(job->Instrument, answered);
        if (answered) clearLatch(job->Instrument, LatchClear::Reprobe);
    });
}

bool AcquisitionSession::probe(const ProbeJob& job) {
    std::this_thread::sleep_for(ProbePause);
    const TPortHandle h = m_model.EstadoPuerto.Handle;
    const TCommResult r = job.Function == 1
                              ? m_link.ReadFn1(h, job.Address, job.Register, 0, job.Crc)
                              : m_link.ReadFn3(h, job.Address, job.Register, 0, job.Crc);
    return r.Ok;
}

void AcquisitionSession::setReprobeInterval(int seconds) {
    m_reprobe.setInterval(seconds);
    m_reprobeSeconds = m_reprobe.interval();
}

bool AcquisitionSession::clearLatch(int n, LatchClear cause) {
    const auto i = static_cast<std::size_t>(n);
    if (n < 1 || n >= m_model.CantidadAparatos.load() || i >= m_model.Paneles.size() ||
        i >= m_model.ArrayConfig.size() || !m_model.Paneles[i].EnFalla)
        return false;
    m_model.Paneles[i].EnFalla = false;
    m_model.ArrayConfig[i].SalvarTabla = true;
    m_reprobe.forget(n);
    qCInfo(lcSession) << "latch of instrument" << n << "cleared" << cause;
    Q_EMIT latchCleared(n, cause);
    return true;
}

void AcquisitionSession::lineGone() {
    reportLineLost();
}

bool AcquisitionSession::reconnect() {
    return reopenLine();
}

// Writes queued before the end still go out, then the port comes back to
// this thread for closing.
void AcquisitionSession::runEnded() {
    runQueuedWork();
    handLineTo(thread());
}

bool AcquisitionSession::running() const {
    return m_model.Adquiriendo.load();
}

bool AcquisitionSession::start() {
    if (m_model.Adquiriendo || m_stopping) return false;
    waitForAwayWork();
    m_model.Adquiriendo = true;
    m_portName = m_model.Config.Puerto;
    if (!openLine()) {
        qCWarning(lcSession) << "cannot open the port" << m_portName;
        Q_EMIT portOpenFailed(portOpenFailureText(m_portName));
        return false;
    }
    prepareRun();
    Q_EMIT statusText(QStringLiteral("Sistema en linea"));
    m_link.setVisible(true); // the lamps show while a run is on
    Q_EMIT started();
    // The worker owns the port for the run; it hands it back as it ends.
    handLineTo(HiloAdquisicion.get());
    HiloAdquisicion->startRun();
    qCDebug(lcSession) << "run started on" << m_portName;
    return true;
}

void AcquisitionSession::stop() {
    if (!m_model.Adquiriendo || m_stopping) return;
    m_stopping = true;
    m_model.Adquiriendo = false;
    // The worker is told to end before the wait, so that no poll starts
    // during it and the port is closed only after the worker has ended.
    HiloAdquisicion->requestEnd();
    waitWithoutInput(StopWaitMs);
    Q_EMIT statusText(QStringLiteral("Sistema fuera de linea"));
    HiloAdquisicion->endRun();
    runQueuedWork(); // anything queued after the worker's last look
    m_link.setVisible(false);
    Q_EMIT stopped();
    closeLine();
    m_stopping = false;
    qCDebug(lcSession) << "run stopped";
}

void AcquisitionSession::submit(LineWork work, std::function<void()> done) {
    if (!HiloAdquisicion->isRunning()) {
        if (work) work(m_link, m_model.EstadoPuerto.Handle);
        if (done) done();
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back({std::move(work), std::move(done)});
    }
    HiloAdquisicion->wake();
}

void AcquisitionSession::submitAway(LineWork work, std::function<void()> done) {
    if (HiloAdquisicion->isRunning()) return submit(std::move(work), std::move(done));
    waitForAwayWork();
    QIODevice* port = m_model.EstadoPuerto.Handle;
    QThread* home = thread();
    // The line thread gives the port back itself: only the port's own thread may move it.
    m_awayThread.reset(QThread::create([this, port, home, work = std::move(work)] {
        if (work) work(m_link, port);
        if (port && port->thread() == QThread::currentThread()) port->moveToThread(home);
    }));
    const quint64 count = ++m_awayCount;
    connect(m_awayThread.get(), &QThread::finished, this, [this, count, done = std::move(done)] {
        if (count == m_awayCount) waitForAwayWork(); // ended: only joined here
        if (done) done();
    });
    handLineTo(m_awayThread.get());
    m_awayThread->start();
}

void AcquisitionSession::waitForAwayWork() {
    if (!m_awayThread) return;
    m_awayThread->wait();
    m_awayThread.reset();
}

void AcquisitionSession::runQueuedWork() {
    for (;;) {
        QueuedWork next;
        {
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.empty()) return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (next.work) next.work(m_link, m_model.EstadoPuerto.Handle);
        if (!next.done) continue;
        if (QThread::currentThread() == thread())
            next.done();
        else
            QMetaObject::invokeMethod(this, std::move(next.done), Qt::QueuedConnection);
    }
}

// Moves the open port to the thread that will use it; called by the port's
// current thread, as Qt requires.
void AcquisitionSession::handLineTo(QThread* target) {
    QIODevice* port = m_model.EstadoPuerto.Handle;
    if (port && port->thread() == QThread::currentThread()) port->moveToThread(target);
}

// Worker thread: the poll found the port gone.
void AcquisitionSession::reportLineLost() {
    qCWarning(lcSession) << "the port" << m_portName << "went away";
    HiloAdquisicion->onGuiThread([this] {
        m_model.EstadoPuerto.Open = false;
        Q_EMIT statusText(QStringLiteral("Puerto desconectado"));
        Q_EMIT lineLost();
    });
}

// Worker thread, about once a second while the port is gone: opens it again
// on this thread and, once it is back, hands it to the worker.
bool AcquisitionSession::reopenLine() {
    handLineTo(thread());
    bool back = false;
    HiloAdquisicion->onGuiThread([this, &back] {
        if (HiloAdquisicion->endRequested()) return;
        closeLine();
        // The device coming back is no news for the user: no warning box.
        const QSignalBlocker quiet(&m_link);
        back = openLine(m_portName);
        if (!back) return;
        qCInfo(lcSession) << "the port" << m_portName << "is back";
        Q_EMIT statusText(QStringLiteral("Sistema en linea"));
        Q_EMIT lineRestored();
        handLineTo(HiloAdquisicion.get());
    });
    return back;
}

bool AcquisitionSession::openLine(const QString& port) {
    waitForAwayWork();
    // The program's stored setting for the link: one attempt per exchange, so
    // a silent instrument costs one time-out per read, not six.
    m_link.setRetries(0);
    if (const auto baud = baudFor(m_model.Config.BaudRate)) m_link.setBaud(*baud);
    const QString name = port.isEmpty() ? m_model.Config.Puerto : port;
    m_model.EstadoPuerto = m_link.OpenPort(portDevicePath(name, programDirFor(m_model.RutaIni)));
    if (!m_model.EstadoPuerto.Open) return false;
    TMoviraComm::setModemLines(m_model.EstadoPuerto.Handle, m_model.Config.DTR != 0,
                               m_model.Config.RTS != 0);
    return true;
}

void AcquisitionSession::closeLine() {
    waitForAwayWork();
    m_model.EstadoPuerto = m_link.ClosePort(m_model.EstadoPuerto.Handle);
}

void AcquisitionSession::prepareRun() {
    m_model.ContadorSinc = 0;
    const int count = std::min<int>(m_model.CantidadAparatos.load(),
                                    static_cast<int>(m_model.ContadorBarrido.size()));
    for (int n = 1; n < count; ++n)
        m_model.ContadorBarrido[static_cast<std::size_t>(n)] += 1;
    m_model.InicioRonda = true;
    m_model.PrimeraRonda = true;
}

void AcquisitionSession::setRecorder(TRecorder* recorder) {
    if (m_recorder) disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (!m_recorder) return;
    connect(m_recorder, &TRecorder::recorded, this, &AcquisitionSession::recorded);
    connect(m_recorder, &TRecorder::combinedRecorded, this, &AcquisitionSession::combinedRecorded);
}

// The panel shows the reading before the record, so a failing record still
// leaves the panel showing it.
void AcquisitionSession::takePoll(const PollResult& result) {
    Q_EMIT reading(result.Panel, result.Reading);
    Q_EMIT polled(result);
    if (result.RecordDue) recordIfDue(result.Panel.Instrument, result.Reading);
}

PollResult AcquisitionSession::poll(int n) {
    m_model.AparatoConsultado = static_cast<quint16>(n);
    PollResult result;
    result.Panel.Instrument = n;
    const std::optional<PollJob> job = prepare(n);
    if (!job) return result;
    result = applyPoll(m_model, *job, read(*job));
    takePoll(result);
    return result;
}

void AcquisitionSession::recordIfDue(int n, const StoredReading& reading) {
    const auto idx = static_cast<std::size_t>(n);
    if (n < 1 || n >= m_model.CantidadAparatos.load() || idx >= m_model.Paneles.size() ||
        !m_model.Paneles[idx].Grabar)
        return;
    // A second row stamped in the same second waits, still due, for a poll in
    // the next one. Rounds of the synchronised mode carry their own stamp.
    const QString stamp = reading.Date + QLatin1Char(' ') + reading.Time;
    if (!m_model.Config.Sincronismo && m_lastRecordStamp[n] == stamp) return;
    // Throws when the row is not stored: the record stays due for the next poll.
    if (m_recorder) m_recorder->ActualizarTabla(n, reading);
    m_lastRecordStamp[n] = stamp;
    Q_EMIT statusText(QStringLiteral("Actualizando Tabla: %1").arg(n));
    // A slot may have removed the instrument meanwhile.
    if (idx < m_model.Paneles.size()) m_model.Paneles[idx].Grabar = false;
}

void AcquisitionSession::tick() {
    if (m_recorder) m_recorder->recordingSchedule();
}

void AcquisitionSession::startClock() {
    if (!m_clock) {
        m_clock = new QTimer(this);
        m_clock->setInterval(ClockIntervalMs);
        connect(m_clock, &QTimer::timeout, this, &AcquisitionSession::tick);
    }
    m_clock->start();
}

void AcquisitionSession::stopClock() {
    if (m_clock) m_clock->stop();
}
