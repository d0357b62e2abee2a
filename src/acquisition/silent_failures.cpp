/*
 * Keeps a short list of unanswered attempts and answers from it how long a request must wait and
 * whether received bytes answer an earlier one. Waiting covers one guard, recognising strays four.
 * Entries expire only when note() runs, so both queries check times themselves.
 */
#include "acquisition/silent_failures.h"

#include "acquisition/protocol_frame.h"

#include <algorithm>

void SilentFailures::note(quint8 address, quint8 function, qint64 endedAt, qint64 guardMs) {
    expire(endedAt);
    m_failures.push_back({address, function, endedAt, guardMs});
    if (m_failures.size() > Kept) m_failures.erase(m_failures.begin());
}

// The latest end among the entries that apply wins. A failure ended at 1000 with guard 900 gives
// 1900, and -1 once now reaches 1900.
qint64 SilentFailures::guardUntil(quint8 address, quint8 function, qint64 now,
                                  bool passing) const {
    qint64 until = -1;
    for (const Failure& f : m_failures)
        if (!passing || f.address != address || f.function == function)
            until = std::max(until, f.endedAt + f.guardMs);
    return until > now ? until : -1;
}

bool SilentFailures::isStrayFrame(const QByteArray& bytes, quint8 address, quint8 function,
                                  qint64 now) const {
    if (bytes.size() < protocol::FrameSize) return false;
    const auto* b = reinterpret_cast<const quint8*>(bytes.constData());
    if (b[0] == address && b[1] == function) return false;
    // Only a whole frame is dropped: a broken one says nothing of where it came from.
    const quint16 crc = protocol::crc16(b, protocol::FrameSize - 2);
    // The CRC arrives low byte first.
    if (b[6] != (crc & 0xFF) || b[7] != (crc >> 8)) return false;
    return std::any_of(m_failures.begin(), m_failures.end(), [&](const Failure& f) {
        return f.address == b[0] && f.function == b[1] && now - f.endedAt <= KeptGuards * f.guardMs;
    });
}

void SilentFailures::expire(qint64 now) {
    std::erase_if(m_failures,
                  [now](const Failure& f) { return now - f.endedAt > KeptGuards * f.guardMs; });
}
