#include "acquisition/serial_link.h"

#include "acquisition/port_io.h"
#include "acquisition/protocol_frame.h"
#include "acquisition/serial_log.h"
#include "acquisition/serial_port.h"

#include <QSerialPort>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Fixed pauses of an exchange: the instrument's turn-around before the reply
// is read, and the rest after a failed attempt.
constexpr std::chrono::milliseconds TurnAround{8};
constexpr std::chrono::milliseconds PauseAfterFailure{3};
// The late-reply guard waits at most this many guards' worth for the quiet: room
// for two late replies in a row, each dropped whole and followed by a full guard.
constexpr qint64 GuardLimitFactor = 3;
// Beyond a late reply's expected arrival, the wait for an address allows a
// frame's time on the line and this much more for the machine's own delays.
constexpr qint64 LateMarginMs = 50;

// One frame's time on the line at the given speed (11 bits a byte at most).
qint64 frameMs(TBaud baud) {
    const qint64 bps = baud == br4800 ? 4800 : baud == br19200 ? 19200 : 9600;
    return (protocol::FrameSize * 11 * 1000 + bps - 1) / bps;
}

const char* const TextInvalidPort = "El puerto solicitado es inválido o está siendo usado por otro "
                                    "dispositivo";
const char* const TextBadSettings = "Los parámetros de configuración del puerto son incorrectos";

// Stores v into field; true when it changed.
template <typename T> bool store(std::atomic<T>& field, T v) {
    return field.exchange(v) != v;
}

} // namespace

TMoviraComm::TMoviraComm(QObject* parent) : QObject(parent) {
    m_clock.start();
}

TMoviraComm::~TMoviraComm() {
    // Ports whose holder never closed them are released with the component.
    for (QIODevice* port : m_ownPorts) {
        port->close();
        delete port;
    }
}

void TMoviraComm::setBaud(TBaud v) {
    if (store(m_baud, v)) emit lampsChanged();
}
void TMoviraComm::setTimeOuts(qint32 v) {
    if (store(m_timeOuts, v)) emit lampsChanged();
}
void TMoviraComm::setRetries(qint32 v) {
    if (store(m_retries, v)) emit lampsChanged();
}
void TMoviraComm::setWordSize(TWord v) {
    if (store(m_wordSize, v)) emit lampsChanged();
}
void TMoviraComm::setPar(TPar v) {
    if (store(m_par, v)) emit lampsChanged();
}
void TMoviraComm::setStopBits(TStop v) {
    if (store(m_stopBits, v)) emit lampsChanged();
}
void TMoviraComm::setVisible(bool v) {
    if (store(m_visible, v)) emit lampsChanged();
}

TPortState TMoviraComm::OpenPort(const QString& devicePath) {
    TPortState state;
    std::unique_ptr<QSerialPort> port = serialport::openExclusive(devicePath);
    if (!port) {
        emit portWarning(QString::fromUtf8(TextInvalidPort));
        return state;
    }
    QSerialPort& opened = *port;
    state.Handle = port.release();
    m_ownPorts.insert(state.Handle);
    const serialport::LineSettings settings{m_baud, m_wordSize, m_par, m_stopBits};
    if (!serialport::configure(opened, settings)) {
        // The handle stays open; the caller closes it.
        emit portWarning(QString::fromUtf8(TextBadSettings));
        return state;
    }
    state.Open = true;
    qCDebug(lcSerial) << "opened" << devicePath << "at" << serialport::baudRate(settings.baud);
    return state;
}

TPortState TMoviraComm::ClosePort(TPortHandle handle) {
    if (handle != InvalidPortHandle) {
        // A later port may be given the same address; it starts with no guard.
        if (handle == m_guardPort) m_guardPort = InvalidPortHandle;
        if (handle == m_memoryPort) {
            m_memory.forget();
            m_silent.forget();
            m_passedSilentGuard = false;
            m_memoryPort = InvalidPortHandle;
        }
        handle->close();
        // A handle made elsewhere (by an override of OpenPort) stays its maker's.
        if (m_ownPorts.erase(handle) > 0) delete handle;
        qCDebug(lcSerial) << "closed";
    }
    return TPortState{false, InvalidPortHandle};
}

void TMoviraComm::setModemLines(TPortHandle h, bool dtr, bool rts) {
    serialport::setModemLines(h, dtr, rts);
}

quint16 TMoviraComm::Crc16(const quint8* bytes, int count) {
    return protocol::crc16(bytes, count);
}

TCommResult TMoviraComm::ReadFn3(TPortHandle h, quint8 address, quint16 reg, quint16 value,
                                 bool checkCrc) {
    return Transact(h, address, reg, value, protocol::FnRead3, checkCrc);
}
TCommResult TMoviraComm::ReadFn1(TPortHandle h, quint8 address, quint16 reg, quint16 value,
                                 bool checkCrc) {
    return Transact(h, address, reg, value, protocol::FnRead1, checkCrc);
}
TCommResult TMoviraComm::WriteFn6(TPortHandle h, quint8 address, quint16 reg, quint16 value,
                                  bool checkCrc) {
    return Transact(h, address, reg, value, protocol::FnWrite6, checkCrc);
}
TCommResult TMoviraComm::WriteFn5(TPortHandle h, quint8 address, quint16 reg, quint16 value,
                                  bool checkCrc) {
    return Transact(h, address, reg, value, protocol::FnWrite5, checkCrc);
}

void TMoviraComm::setLamps(bool tx, bool rx, bool al) {
    m_tx = tx;
    m_rx = rx;
    m_al = al;
    emit lampsChanged(); // the lamp widget repaints in its slot, at once
}

void TMoviraComm::raise(const std::function<void(TMoviraComm*)>& event) {
    if (event) event(this);
}

qint64 TMoviraComm::lateReplyGuardMs(qint32 timeOuts) {
    return portio::timeoutsFor(timeOuts).readTotalMs(protocol::FrameSize);
}

void TMoviraComm::noteStray(const QByteArray& bytes) {
    m_memory.noteStrayBytes(bytes, now());
}

void TMoviraComm::armGuard(TPortHandle h, quint8 address, quint8 function, bool silent,
                           qint32 timeOuts) {
    if (silent) {
        m_silent.note(address, function, now(), lateReplyGuardMs(timeOuts));
        return;
    }
    m_guardPort = h;
    m_guardMs = lateReplyGuardMs(timeOuts);
    m_quietSince.start();
}

void TMoviraComm::waitOutLateReplies(TPortHandle h, quint8 address, quint8 function) {
    if (h == InvalidPortHandle || !h->isOpen()) return;
    const portio::DroppedBytes learn = [this](const QByteArray& bytes) { noteStray(bytes); };
    // Only a request to the silent address with another function goes at once,
    // and not two in a row.
    const qint64 until = m_silent.guardUntil(address, function, now(), !m_passedSilentGuard);
    const bool passes = until < 0 && m_silent.guardUntil(address, function, now(), false) >= 0;
    m_passedSilentGuard = passes;
    if (until >= 0) {
        QElapsedTimer quietSince;
        quietSince.start();
        const qint64 left = until - now();
        const qint64 dropped = portio::waitForQuiet(*h, quietSince, left,
                                                    GuardLimitFactor * left, learn);
        if (dropped > 0) qCDebug(lcSerial) << "late reply discarded," << dropped << "bytes";
    }
    if (h == m_guardPort) {
        m_guardPort = InvalidPortHandle;
        // Bounded, so that a line that never falls quiet cannot hold the link (and a
        // stop waiting for it) forever; the exchange then fails on what it reads.
        const qint64 dropped =
            portio::waitForQuiet(*h, m_quietSince, m_guardMs, GuardLimitFactor * m_guardMs, learn);
        if (dropped > 0) qCDebug(lcSerial) << "late reply discarded," << dropped << "bytes";
    }
    // The address's own late replies. A reply dropped meanwhile may show a
    // greater lateness and so a later end: a few rounds at most, each bounded.
    const qint64 margin = frameMs(m_baud) + LateMarginMs;
    m_memory.setMarginMs(margin);
    for (int round = 0; round < 3; ++round) {
        const qint64 left = m_memory.quietUntil(address) - now();
        if (left <= 0) return;
        QElapsedTimer quietSince;
        quietSince.start();
        const qint64 dropped = portio::waitForQuiet(*h, quietSince, margin,
                                                    left + GuardLimitFactor * margin, learn, left);
        qCDebug(lcSerial) << "waited" << left << "ms for late replies of address" << address << ","
                          << dropped << "bytes discarded";
    }
}

TMoviraComm::Exchanged TMoviraComm::exchange(TPortHandle h, const protocol::Frame& request,
                                             qint32 timeOuts) {
    const bool usable = h != InvalidPortHandle && h->isOpen();
    const portio::Timeouts timeouts = portio::timeoutsFor(timeOuts);
    const QByteArray requestBytes = protocol::toBytes(request);
    Exchanged ex;
    if (usable) {
        // A late reply to an earlier exchange must never be read as this one's.
        noteStray(portio::discardInput(*h));
        portio::writeAll(*h, requestBytes, timeouts); // a failed write shows as a missing reply
        ex.sentAt = now();
    }
    qCDebug(lcSerialFrames).noquote() << "tx" << protocol::hexDump(requestBytes);
    std::this_thread::sleep_for(TurnAround);
    if (usable) ex.reply = readReply(h, request, timeouts, ex.firstByteAt);
    qCDebug(lcSerialFrames).noquote() << "rx" << protocol::hexDump(ex.reply);
    return ex;
}

QByteArray TMoviraComm::readReply(TPortHandle h, const protocol::Frame& request,
                                  const portio::Timeouts& timeouts, qint64& firstByteAt) {
    const qint64 readFrom = now();
    const qint64 deadline = readFrom + timeouts.readTotalMs(protocol::FrameSize);
    qint64 firstByteMs = -1;
    QByteArray got = portio::readUpTo(*h, protocol::FrameSize, timeouts, &firstByteMs);
    firstByteAt = firstByteMs >= 0 ? readFrom + firstByteMs : -1;
    while (!m_silent.empty() && m_silent.isStrayFrame(got, request[0], request[1], now())) {
        const QByteArray stray = got.left(protocol::FrameSize);
        qCDebug(lcSerial) << "late reply of a silent attempt dropped:" << protocol::hexDump(stray);
        m_memory.noteStrayBytes(stray, firstByteAt);
        got.remove(0, protocol::FrameSize);
        // The rest of the same read total is left for the reply itself.
        const qint64 left = deadline - now();
        firstByteAt = got.isEmpty() ? -1 : now();
        if (left <= 0 || !h->isOpen()) break;
        portio::Timeouts rest = timeouts;
        rest.readPerByteMs = 0;
        rest.readConstantMs = static_cast<int>(left);
        const qint64 restFrom = now();
        got += portio::readUpTo(*h, protocol::FrameSize - static_cast<int>(got.size()), rest,
                                &firstByteMs);
        if (firstByteAt < 0 && firstByteMs >= 0) firstByteAt = restFrom + firstByteMs;
    }
    return got;
}

bool TMoviraComm::learnFromAttempt(quint8 address, const Exchanged& ex, bool good,
                                   qint32 timeOuts) {
    const qint64 latency = ex.firstByteAt - ex.sentAt;
    const bool late =
        good && m_memory.isLate(address, ex.sentAt, latency, lateReplyGuardMs(timeOuts));
    if (good && !late) {
        m_memory.noteAnswered(address, latency);
        return false;
    }
    // A late reply, or another address's, is evidence of how late replies come;
    // a bad reply of the address itself may well be its own and is not (counted
    // late, an instrument's own prompt but broken replies would make each wait
    // longer than the last).
    if (late) {
        qCDebug(lcSerial) << "reply from address" << address << "after" << latency
                          << "ms judged late";
        m_memory.noteLateAnswer(address, ex.sentAt, ex.firstByteAt);
    } else if (!ex.reply.isEmpty() && static_cast<quint8>(ex.reply[0]) != address) {
        m_memory.noteStrayBytes(ex.reply, ex.firstByteAt);
    }
    m_memory.noteFailed(address, ex.sentAt);
    return late;
}

TCommResult TMoviraComm::Transact(TPortHandle h, quint8 address, quint16 reg, quint16 value,
                                  quint8 function, bool checkCrc) {
    const protocol::Frame request = protocol::buildRequest(address, function, reg, value);
    const bool isRead = function == protocol::FnRead1 || function == protocol::FnRead3;
    int attempt = 0;
    setLamps(m_tx, m_rx, false);
    if (h != m_memoryPort) {
        // What was learned on another line says nothing about this one.
        m_memory.forget();
        m_silent.forget();
        m_passedSilentGuard = false;
        m_memoryPort = h;
    }
    for (;;) {
        // Before the lamp of the attempt: the guard is not traffic on the line.
        waitOutLateReplies(h, address, function);
        const qint32 timeOuts = m_timeOuts;
        setLamps(!isRead, isRead, m_al);
        const Exchanged ex = exchange(h, request, timeOuts);
        setLamps(false, false, m_al);
        const protocol::ReplyCheck check = protocol::judgeReply(request, ex.reply, checkCrc);
        const bool open = h != InvalidPortHandle && h->isOpen();
        const bool good = check.verdict == protocol::ReplyVerdict::Ok;
        const bool late = open && ex.sentAt >= 0 && learnFromAttempt(address, ex, good, timeOuts);
        if ((!good || late) && open) {
            // The reply may still be on its way: the next request on this line
            // waits until the line has been quiet long enough. Nothing at all
            // from an address never seen late: a request to it with another
            // function need not wait.
            const bool silent = check.verdict == protocol::ReplyVerdict::Missing &&
                                m_memory.lateness(address) < 0;
            armGuard(h, address, function, silent, timeOuts);
        }
        if (good && !late) {
            m_retryCount = 0;
            raise(OnRetries);
            return TCommResult{true, check.value};
        }
        ++attempt;
        qCDebug(lcSerial) << "address" << address << "function" << function << "register" << reg
                          << "attempt" << attempt << "failed:"
                          << (late ? "late reply" : protocol::verdictText(check.verdict));
        m_retryCount = attempt;
        raise(OnRetries);
        std::this_thread::sleep_for(PauseAfterFailure);
        if (attempt > m_retries) break;
    }
    setLamps(false, false, true);
    m_retryCount = 0;
    raise(OnRetries);
    raise(OnFallaComm);
    return TCommResult{false, 0};
}

std::optional<TBaud> baudFor(qint32 bitsPerSecond) {
    switch (bitsPerSecond) {
    case 4800:
        return br4800;
    case 9600:
        return br9600;
    case 19200:
        return br19200;
    default:
        return std::nullopt;
    }
}
