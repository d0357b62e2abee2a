/*
 * Serves the simulated bus from one event loop: a socket notifier, a process tick and a babble
 * timer share the descriptor and the instrument map. Received bytes collect in m_pending until a
 * whole frame can be cut off, which handleRequest checks, passes to replyFor and logs; send then
 * writes the reply at once or after a delay. Control commands change the same instruments, so
 * their effect shows from the next request or timer tick. The descriptor has to be non-blocking,
 * since onReadable reads until nothing is left.
 */
#include "sim_server.h"

#include "acquisition/protocol_frame.h"

#include <QIODevice>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

// A pause this long inside a request starts a new one: the bytes before it
// were a fragment.
constexpr qint64 FrameGapMs = 20;
// Only the nominal period; onTick measures the time that really passed.
constexpr int TickMs = 100;

// High byte first: 0x10 0x00 gives 4096. The casts to quint8 stop a signed char such as 0xFF from
// spreading its sign into the upper bits. The caller ensures that i + 1 lies inside the array.
quint16 wordAt(const QByteArray& b, int i) {
    return static_cast<quint16>(static_cast<quint8>(b[i]) << 8 | static_cast<quint8>(b[i + 1]));
}

} // namespace

// Neither the descriptor nor the log is closed or deleted by this class, and the log must not be
// null. m_babble is created idle; handleRequest starts it.
SimServer::SimServer(int masterFd, std::map<quint8, SimInstrument> instruments, QIODevice* log,
                     QObject* parent)
    : QObject(parent), m_fd(masterFd), m_instruments(std::move(instruments)), m_log(log),
      m_notifier(new QSocketNotifier(masterFd, QSocketNotifier::Read, this)),
      m_tick(new QTimer(this)), m_babble(new QTimer(this)) {
    m_clock.start();
    m_sinceByte.start();
    connect(m_notifier, &QSocketNotifier::activated, this, &SimServer::onReadable);
    connect(m_tick, &QTimer::timeout, this, &SimServer::onTick);
    connect(m_babble, &QTimer::timeout, this, &SimServer::onBabble);
    m_tick->start(TickMs);
}

QString SimServer::stamp() const {
    return QString::number(m_clock.nsecsElapsed() / 1e9, 'f', 6);
}

void SimServer::logLine(const QString& line) {
    m_log->write(line.toUtf8() + '\n');
}

void SimServer::onTick() {
    const qint64 now = m_clock.elapsed();
    const double seconds = (now - m_lastTickMs) / 1000.0;
    // Updated before the frozen check, so that time spent frozen is not made up in one large step
    // after setFrozen(false).
    m_lastTickMs = now;
    if (m_frozen) return;
    for (auto& [address, inst] : m_instruments)
        inst.step(seconds, m_tau);
}

void SimServer::onBabble() {
    // Looks at all instruments, because one timer serves the whole line. Clearing a fault does not
    // stop the timer itself; this check does, at the next babble tick.
    const bool still =
        std::any_of(m_instruments.begin(), m_instruments.end(),
                    [](const auto& entry) { return entry.second.fault.babbleMs > 0; });
    if (!still) {
        m_babble->stop();
        logLine(QStringLiteral("babble stop bytes=%1 t=%2").arg(m_babbled).arg(stamp()));
        return;
    }
    const char stray = 0;
    // Counts only bytes the descriptor accepted, so the "bytes=" of the stop line is what was
    // really sent.
    if (::write(m_fd, &stray, 1) == 1) ++m_babbled;
}

void SimServer::onReadable() {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN just means the input is drained. After any other error the notifier is switched
        // off, since it could otherwise keep firing for the same condition.
        if (n < 0 && errno != EAGAIN) {
            logLine(QStringLiteral("error reading the pseudo-terminal; stopped listening"));
            m_notifier->setEnabled(false);
        }
        if (n <= 0) return;
        // Tested before the new bytes are appended, so only the old fragment goes. Five bytes
        // followed by 25 ms of silence are dropped; kept, they would shift the start of every
        // following request.
        if (!m_pending.isEmpty() && m_sinceByte.elapsed() > FrameGapMs) {
            logLine(QStringLiteral("drop bytes=%1 frame=%2 t=%3")
                        .arg(m_pending.size())
                        .arg(QString::fromLatin1(m_pending.toHex().toUpper()), stamp()));
            m_pending.clear();
        }
        m_pending.append(buffer, n);
        m_sinceByte.restart();
        // One read may bring several requests, or one and a part of the next; the rest waits in
        // m_pending.
        while (m_pending.size() >= protocol::FrameSize) {
            handleRequest(m_pending.left(protocol::FrameSize));
            m_pending.remove(0, protocol::FrameSize);
        }
    }
}

void SimServer::handleRequest(const QByteArray& request) {
    const auto* b = reinterpret_cast<const quint8*>(request.constData());
    const quint16 crc = protocol::crc16(b, 6);
    // The CRC covers bytes 0 to 5 and arrives low byte first: 0x1234 is sent as 0x34, 0x12.
    const bool crcOk = b[6] == (crc & 0xFF) && b[7] == (crc >> 8);
    const quint16 value = wordAt(request, 4);
    QString kind = crcOk ? QStringLiteral("none") : QStringLiteral("ignored");
    QByteArray reply;
    SimInstrument* inst = nullptr;
    // With a wrong CRC inst stays null even if the address matches, so the request changes no
    // register and starts neither a delay nor a babble.
    if (auto it = m_instruments.find(b[0]); it != m_instruments.end() && crcOk) {
        inst = &it->second;
        // Runs before the log line is built because it fills in kind. The line is still written
        // ahead of send(), which keeps rx before tx.
        reply = replyFor(*inst, request, kind);
    }
    QString line = QStringLiteral("rx addr=%1 fn=%2 reg=%3 value=%4 signed=%5 crc=%6 reply=%7")
                       .arg(b[0])
                       .arg(b[1])
                       .arg(wordAt(request, 2))
                       .arg(value)
                       .arg(static_cast<qint16>(value))
                       .arg(crcOk ? QStringLiteral("ok") : QStringLiteral("bad"), kind);
    const bool delayApplies =
        inst && (inst->fault.onlyRegister < 0 || inst->fault.onlyRegister == wordAt(request, 2));
    const int delay = delayApplies ? inst->fault.delayMs : 0;
    if (delay > 0 && !reply.isEmpty()) line += QStringLiteral(" delay=%1").arg(delay);
    logLine(line + QStringLiteral(" frame=%1 t=%2")
                       .arg(QString::fromLatin1(request.toHex().toUpper()), stamp()));
    // Any request with a good CRC to this address starts the babble, whatever its register and
    // even if the reply is empty. While the timer runs it is not restarted, so its interval and
    // byte count stay.
    if (inst && inst->fault.babbleMs > 0 && !m_babble->isActive()) {
        m_babbled = 0;
        m_babble->start(inst->fault.babbleMs);
        logLine(
            QStringLiteral("babble start every=%1 t=%2").arg(inst->fault.babbleMs).arg(stamp()));
    }
    if (reply.isEmpty()) return;
    if (delay > 0)
        QTimer::singleShot(delay, this, [this, reply] { send(reply); });
    else
        send(reply);
}

QByteArray SimServer::replyFor(SimInstrument& inst, const QByteArray& request, QString& kind) {
    // A fault bound to one register leaves the replies to the others alone.
    const bool faultApplies =
        inst.fault.onlyRegister < 0 || inst.fault.onlyRegister == wordAt(request, 2);
    const SimFault fault = faultApplies ? inst.fault : SimFault{};
    // "none" is renamed because in the log it means that no instrument has the address.
    kind = fault.modeName() == QLatin1String("none") ? QStringLiteral("normal") : fault.modeName();
    // Silent and exception replies return before inst.write, so such a request leaves the
    // registers alone; the other faults carry out the write and spoil only the reply.
    if (fault.mode == SimFault::Mode::Silent) return {};
    const quint8 address = static_cast<quint8>(request[0]);
    const quint8 function = static_cast<quint8>(request[1]);
    const quint16 reg = wordAt(request, 2);
    const quint16 value = wordAt(request, 4);
    const bool known = function == 1 || function == 3 || function == 5 || function == 6;
    if (!known || fault.mode == SimFault::Mode::Exception) {
        // Exception: the function code with its high bit set; code 1 for an
        // unknown function, 2 (refused) for an injected fault.
        if (!known) kind = QStringLiteral("exception");
        // Function 4 comes back as 0x84 with code 1; function 6 under an injected exception as
        // 0x86 with code 2.
        return protocol::toBytes(
            protocol::buildFrame(address, function | 0x80, known ? 2 : 1, 0, 0));
    }
    if (function == 5 || function == 6) inst.write(reg, value);
    // Reads and writes share this reply layout. Reading after the write returns what the register
    // now holds, and for functions 1 and 3 the request's value is ignored.
    protocol::Frame frame = protocol::buildRequest(address, function, reg, inst.read(reg));
    switch (fault.mode) {
    case SimFault::Mode::BadFunc:
        // Flipping this bit always gives a different code: 1 and 3 swap, 5 becomes 7, 6 becomes 4.
        // The frame is sealed again so that the function code, not the CRC, is the fault.
        frame[1] = function ^ 0x02;
        protocol::sealFrame(frame);
        break;
    case SimFault::Mode::BadAddr:
        // Wraps from 255 to 0.
        frame[0] = static_cast<quint8>(address + 1);
        protocol::sealFrame(frame);
        break;
    case SimFault::Mode::BadCrc:
        // Inverts the whole CRC byte without sealing again, so it can never match by chance.
        frame[6] ^= 0xFF;
        break;
    default:
        break;
    }
    QByteArray bytes = protocol::toBytes(frame);
    if (fault.mode == SimFault::Mode::Short) bytes.truncate(5);
    if (fault.mode == SimFault::Mode::Double) bytes += bytes;
    return bytes;
}

void SimServer::send(const QByteArray& bytes) {
    const ssize_t n = ::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    const auto* b = reinterpret_cast<const quint8*>(bytes.constData());
    // A short reply of 5 bytes has no complete value word, so 0 is logged for it.
    const quint16 value = bytes.size() >= 6 ? wordAt(bytes, 4) : 0;
    logLine(QStringLiteral("tx addr=%1 fn=%2 value=%3 bytes=%4 frame=%5 t=%6")
                .arg(b[0])
                .arg(b[1])
                .arg(static_cast<qint16>(value))
                .arg(n)
                .arg(QString::fromLatin1(bytes.toHex().toUpper()), stamp()));
}

QString SimServer::control(const QString& command) {
    const QStringList words = command.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("error: empty command");
    if (words[0] == QLatin1String("ping") && words.size() == 1) return QStringLiteral("ok");
    // Exactly three words, so neither SPEC nor REG=VALUE may contain a space.
    if (words.size() != 3 ||
        (words[0] != QLatin1String("fault") && words[0] != QLatin1String("set")))
        return QStringLiteral("error: unknown command '%1'").arg(command.simplified());
    bool ok = false;
    const uint address = words[1].toUInt(&ok);
    auto it = ok ? m_instruments.find(static_cast<quint8>(address)) : m_instruments.end();
    // The range test is needed as well as the lookup: 257 cast to quint8 is 1 and would find the
    // instrument there.
    if (!ok || address > 255 || it == m_instruments.end())
        return QStringLiteral("error: no instrument at address %1").arg(words[1]);
    QString error;
    if (words[0] == QLatin1String("fault")) {
        if (!SimFault::parse(words[2], it->second.fault, &error))
            return QStringLiteral("error: ") + error;
        return QStringLiteral("ok");
    }
    const QStringList rv = words[2].split(QLatin1Char('='));
    bool regOk = false, valueOk = false;
    // value() yields an empty string for a missing part, so "4096" without "=" fails the
    // conversion rather than reading past the list.
    const uint reg = rv.value(0).toUInt(&regOk);
    const int value = rv.value(1).toInt(&valueOk);
    // Accepts signed and unsigned spellings of a 16-bit word: -1234 is stored as 64302, and -1 and
    // 65535 are the same.
    if (rv.size() != 2 || !regOk || !valueOk || reg > 65535 || value < -32768 || value > 65535)
        return QStringLiteral("error: expected REG=VALUE, got '%1'").arg(words[2]);
    it->second.pin(static_cast<quint16>(reg), static_cast<quint16>(value & 0xFFFF));
    return QStringLiteral("ok");
}
