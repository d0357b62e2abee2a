#include "acquisition/late_reply_memory.h"

#include "acquisition/protocol_frame.h"
#include "acquisition/serial_log.h"

#include <algorithm>

namespace {

// Bytes further apart than this are not one frame.
constexpr qint64 FrameGapMs = 50;

// Whether the first FrameSize bytes are a frame: an address and a good CRC.
bool wholeFrameAtStart(const QByteArray& bytes) {
    if (bytes.size() < protocol::FrameSize || bytes[0] == 0) return false;
    const auto* b = reinterpret_cast<const quint8*>(bytes.constData());
    const quint16 crc = protocol::crc16(b, protocol::FrameSize - 2);
    return b[6] == (crc & 0xFF) && b[7] == (crc >> 8);
}

} // namespace

void LateReplyMemory::noteAnswered(quint8 address, qint64 latencyMs) {
    Slot& slot = m_slots[address];
    if (!slot.inDoubt) {
        slot.latencies.push_back(latencyMs);
        if (slot.latencies.size() > KeptLatencies) slot.latencies.pop_front();
    } else if (!slot.latencies.empty()) {
        // A prompt reply: the address answers in time again, and a stray frame
        // from it later (an echo, a duplicate) must not be measured against
        // requests from before.
        slot.unanswered.clear();
    }
    slot.inDoubt = false;
}

void LateReplyMemory::noteFailed(quint8 address, qint64 sentAt) {
    Slot& slot = m_slots[address];
    expire(slot, sentAt);
    slot.unanswered.push_back(sentAt);
    if (slot.unanswered.size() > KeptUnanswered) slot.unanswered.pop_front();
    slot.lastFailedAt = sentAt;
    slot.inDoubt = true;
}

void LateReplyMemory::noteStrayBytes(const QByteArray& bytes, qint64 arrivedAt) {
    if (bytes.isEmpty()) return;
    if (m_strayAt >= 0 && arrivedAt - m_strayAt > FrameGapMs) m_stray.clear();
    m_stray += bytes;
    m_strayAt = arrivedAt;
    while (m_stray.size() >= protocol::FrameSize) {
        if (wholeFrameAtStart(m_stray)) {
            noteLateReply(static_cast<quint8>(m_stray[0]), arrivedAt);
            m_stray.remove(0, protocol::FrameSize);
        } else {
            m_stray.remove(0, 1); // noise or a broken frame: look further on
        }
    }
}

void LateReplyMemory::noteLateReply(quint8 address, qint64 arrivedAt) {
    Slot& slot = m_slots[address];
    expire(slot, arrivedAt);
    // The reply answers the oldest request whose reply may still come; the
    // ones before it would have been answered already, had they been (their
    // replies lost in noise, or taken unrecognised). Counting from those would
    // make each wait longer than the last for ever. With none left, it answers
    // the latest request that failed, unless a reply was taken since.
    qint64 sentAt = slot.inDoubt ? slot.lastFailedAt : -1;
    while (!slot.unanswered.empty()) {
        const qint64 at = slot.unanswered.front();
        slot.unanswered.pop_front();
        sentAt = at;
        if (replyDueBy(slot, at) >= arrivedAt) break;
    }
    learnLateness(address, sentAt, arrivedAt);
}

void LateReplyMemory::noteLateAnswer(quint8 address, qint64 sentAt, qint64 arrivedAt) {
    Slot& slot = m_slots[address];
    if (!slot.latencies.empty()) {
        noteLateReply(address, arrivedAt);
        return;
    }
    // With no usual latency the reply may be this request's own as well as an
    // earlier one's: it answers the oldest, but only the lateness it has at
    // the least (from the latest earlier request) is learned for sure.
    expire(slot, arrivedAt);
    if (slot.unanswered.empty()) return;
    qint64 latest = -1;
    for (const qint64 at : slot.unanswered)
        if (at < sentAt) latest = at;
    slot.unanswered.pop_front();
    learnLateness(address, latest, arrivedAt);
}

void LateReplyMemory::learnLateness(quint8 address, qint64 sentAt, qint64 arrivedAt) {
    if (sentAt < 0 || arrivedAt < sentAt || arrivedAt - sentAt > LatenessCapMs) return;
    Slot& slot = m_slots[address];
    slot.lateMs = std::max(slot.lateMs, arrivedAt - sentAt);
    qCDebug(lcSerial) << "late reply from address" << address << arrivedAt - sentAt
                      << "ms after its request; latest so far" << slot.lateMs << "ms";
}

bool LateReplyMemory::isLate(quint8 address, qint64 sentAt, qint64 latencyMs,
                             qint64 readTotalMs) const {
    const Slot& slot = m_slots[address];
    if (!slot.inDoubt) return false;
    if (slot.latencies.empty()) {
        // Only once it has been seen answering late: a reply after a single
        // lost one (a retry) is taken as before.
        if (slot.lateMs < 0) return false;
        const qint64 arrivedAt = sentAt + latencyMs;
        return std::any_of(slot.unanswered.begin(), slot.unanswered.end(), [&](qint64 at) {
            return arrivedAt - at <= LatenessCapMs && replyDueBy(slot, at) >= arrivedAt;
        });
    }
    const auto [quickest, usual] =
        std::minmax_element(slot.latencies.begin(), slot.latencies.end());
    const qint64 limit = std::min(std::max(3 * *usual, *usual + 100), readTotalMs);
    return latencyMs > limit || latencyMs < *quickest / 2;
}

qint64 LateReplyMemory::replyDueBy(const Slot& slot, qint64 sentAt) const {
    if (slot.lateMs < 0) return sentAt + LatenessCapMs;
    // Late replies do not all come equally late (the instrument's own timing,
    // a loaded machine at either end): an eighth more is allowed for that.
    return sentAt + slot.lateMs + slot.lateMs / 8 + m_marginMs;
}

qint64 LateReplyMemory::quietUntil(quint8 address) const {
    const Slot& slot = m_slots[address];
    if (slot.lastFailedAt < 0 || slot.lateMs < 0) return -1;
    return replyDueBy(slot, slot.lastFailedAt);
}

void LateReplyMemory::forget() {
    m_slots = {};
    m_stray.clear();
    m_strayAt = -1;
}

void LateReplyMemory::expire(Slot& slot, qint64 now) {
    while (!slot.unanswered.empty() && now - slot.unanswered.front() > LatenessCapMs)
        slot.unanswered.pop_front();
}
