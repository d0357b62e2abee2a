#pragma once
// LateReplyMemory: what the serial link learns, per instrument address, about
// the timing of its replies, so that a reply that comes after its exchange gave
// up is never taken for a later request's reply to another register. A read
// reply carries no register, so the only evidence is time:
//  - the usual latency (request written to first reply byte) of replies taken
//    while nothing was in doubt;
//  - the lateness seen in replies that came where they were not the exchange's
//    reply (dropped by a guard, waiting before a request, rejected), measured
//    from the oldest request to that address still unanswered;
//  - whether the address is in doubt: an attempt on it failed and no reply has
//    been taken since.
// Pure bookkeeping: no port, no clock of its own. Times are milliseconds on one
// steady clock, given by the caller. Used by one thread (the link's
// transaction thread).

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <deque>

class LateReplyMemory {
public:
    // No reply is counted later than this, and an unanswered request older
    // than this is no longer waited for: bounds every wait derived from here.
    static constexpr qint64 LatenessCapMs = 30000;

    // Time allowed beyond a late reply's expected arrival: a frame's time on
    // the line and the machine's own delays.
    void setMarginMs(qint64 ms) { m_marginMs = ms; }

    // A reply taken, its first byte latencyMs after its request was written.
    // Clears the doubt; only a reply taken with no doubt teaches the usual
    // latency.
    void noteAnswered(quint8 address, qint64 latencyMs);
    // An attempt on address (request written at sentAt) got no reply it could
    // take: its reply may still come.
    void noteFailed(quint8 address, qint64 sentAt);
    // Bytes that arrived at arrivedAt and are no exchange's reply. Every whole
    // frame with a good CRC among them (kept across calls within a frame's
    // gap) is a late reply of its address.
    void noteStrayBytes(const QByteArray& bytes, qint64 arrivedAt);
    // The reply of the attempt written at sentAt, good in itself, that isLate
    // judged late, its first byte at arrivedAt.
    void noteLateAnswer(quint8 address, qint64 sentAt, qint64 arrivedAt);

    // Whether a good reply from address to the request written at sentAt, its
    // first byte latencyMs later, is to be judged a late reply to an earlier
    // request. Only while the address is in doubt. With its usual latency
    // known: when much later than usual (three times, and at least 100 ms more;
    // never beyond readTotalMs), or faster than half the quickest reply seen (a
    // reply on its way before the request went out). With none known, once a
    // late reply of it was seen: when an earlier failed request's reply may
    // still come (one could not tell them apart).
    bool isLate(quint8 address, qint64 sentAt, qint64 latencyMs, qint64 readTotalMs) const;

    // The time before which no request should go to address: when a reply of
    // its last failed request may still come (that request, the lateness
    // learned and an eighth more, and the margin); -1 for none.
    qint64 quietUntil(quint8 address) const;

    bool inDoubt(quint8 address) const { return m_slots[address].inDoubt; }
    // The largest lateness seen from address, -1 when none was.
    qint64 lateness(quint8 address) const { return m_slots[address].lateMs; }

    // Forgets everything (another line).
    void forget();

private:
    static constexpr size_t KeptLatencies = 8;
    static constexpr size_t KeptUnanswered = 16;

    struct Slot {
        std::deque<qint64> latencies;  // recent replies taken with no doubt
        std::deque<qint64> unanswered; // write times of failed requests, oldest first
        qint64 lastFailedAt = -1;
        qint64 lateMs = -1;
        bool inDoubt = false;
    };

    void noteLateReply(quint8 address, qint64 arrivedAt);
    void learnLateness(quint8 address, qint64 sentAt, qint64 arrivedAt);
    // When a reply to the request written at sentAt may still come.
    qint64 replyDueBy(const Slot& slot, qint64 sentAt) const;
    static void expire(Slot& slot, qint64 now);

    std::array<Slot, 256> m_slots;
    qint64 m_marginMs = 60;
    QByteArray m_stray;    // bytes of a stray frame not yet complete
    qint64 m_strayAt = -1; // when its last bytes arrived
};
