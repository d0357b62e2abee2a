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

const char* const TextInvalidPort = "El puerto solicitado es inválido o está siendo usado por otro "
                                    "dispositivo";
const char* const TextBadSettings = "Los parámetros de configuración del puerto son incorrectos";

// Stores v into field; true when it changed.
template <typename T> bool store(std::atomic<T>& field, T v) {
    return field.exchange(v) != v;
}

} // namespace

TMoviraComm::TMoviraComm(QObject* parent) : QObject(parent) {}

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

void TMoviraComm::waitOutLateReplies(TPortHandle h) {
    if (h == InvalidPortHandle || h != m_guardPort) return;
    m_guardPort = InvalidPortHandle;
    if (!h->isOpen()) return;
    // Bounded, so that a line that never falls quiet cannot hold the link (and a
    // stop waiting for it) forever; the exchange then fails on what it reads.
    const qint64 dropped =
        portio::waitForQuiet(*h, m_quietSince, m_guardMs, GuardLimitFactor * m_guardMs);
    if (dropped > 0) qCDebug(lcSerial) << "late reply discarded," << dropped << "bytes";
}

QByteArray TMoviraComm::exchange(TPortHandle h, const QByteArray& request, qint32 timeOuts) {
    const bool usable = h != InvalidPortHandle && h->isOpen();
    const portio::Timeouts timeouts = portio::timeoutsFor(timeOuts);
    if (usable) {
        // A late reply to an earlier exchange must never be read as this one's.
        portio::discardInput(*h);
        portio::writeAll(*h, request, timeouts); // a failed write shows as a missing reply
    }
    qCDebug(lcSerialFrames).noquote() << "tx" << protocol::hexDump(request);
    std::this_thread::sleep_for(TurnAround);
    QByteArray reply = usable ? portio::readUpTo(*h, protocol::FrameSize, timeouts) : QByteArray();
    qCDebug(lcSerialFrames).noquote() << "rx" << protocol::hexDump(reply);
    return reply;
}

TCommResult TMoviraComm::Transact(TPortHandle h, quint8 address, quint16 reg, quint16 value,
                                  quint8 function, bool checkCrc) {
    const protocol::Frame request = protocol::buildRequest(address, function, reg, value);
    const QByteArray requestBytes = protocol::toBytes(request);
    const bool isRead = function == protocol::FnRead1 || function == protocol::FnRead3;
    int attempt = 0;
    setLamps(m_tx, m_rx, false);
    for (;;) {
        // Before the lamp of the attempt: the guard is not traffic on the line.
        waitOutLateReplies(h);
        const qint32 timeOuts = m_timeOuts;
        setLamps(!isRead, isRead, m_al);
        const QByteArray reply = exchange(h, requestBytes, timeOuts);
        setLamps(false, false, m_al);
        const protocol::ReplyCheck check = protocol::judgeReply(request, reply, checkCrc);
        if (check.verdict != protocol::ReplyVerdict::Ok && h != InvalidPortHandle && h->isOpen()) {
            // The reply may still be on its way: the next request on this line
            // waits until the line has been quiet long enough.
            m_guardPort = h;
            m_guardMs = lateReplyGuardMs(timeOuts);
            m_quietSince.start();
        }
        if (check.verdict == protocol::ReplyVerdict::Ok) {
            m_retryCount = 0;
            raise(OnRetries);
            return TCommResult{true, check.value};
        }
        ++attempt;
        qCDebug(lcSerial) << "address" << address << "function" << function << "register" << reg
                          << "attempt" << attempt
                          << "failed:" << protocol::verdictText(check.verdict);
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
