#pragma once
// SilentFailures: attempts that got no byte at all from an address that has
// never been seen answering late. Such an instrument is most likely off or cut
// off, and its reply, should one still come, could pass for the reply to a
// request with the same address and function code; one with another function
// code tells itself apart by its second byte. So a request to the same
// address with another function goes at once, and a whole frame of a silent
// failure's address and function that turns up in its read is dropped there
// instead of failing it. Every other request owes the late-reply guard as
// after any failure (the line quiet for the failed attempt's read total): a
// request like the failed one could take its reply, and another instrument's
// reply could collide with it on the line. And only one request in a row
// goes by such a pass (the link keeps count): a reply later than the guard,
// which its pass could let land in the next request like the silent one, then
// shows in the next guard and is learned from (LateReplyMemory) in time.
// Pure bookkeeping, no port: times are milliseconds on the link's clock. Used
// by one thread (the link's transaction thread).

#include <QByteArray>
#include <QtGlobal>

#include <vector>

class SilentFailures {
public:
    // An attempt on address with function ended at endedAt with no byte; a
    // reply to it may come until guardMs later.
    void note(quint8 address, quint8 function, qint64 endedAt, qint64 guardMs);
    // The time before which a request with this address and function must not
    // go; -1 for none. With passing false the request gets no pass either.
    qint64 guardUntil(quint8 address, quint8 function, qint64 now, bool passing = true) const;
    // Whether the first frame of bytes (whole, good CRC) comes from a recent
    // silent failure whose address or function differs from the request's:
    // it cannot be this request's reply, and is dropped.
    bool isStrayFrame(const QByteArray& bytes, quint8 address, quint8 function, qint64 now) const;
    bool empty() const { return m_failures.empty(); }
    void forget() { m_failures.clear(); }

private:
    struct Failure {
        quint8 address = 0;
        quint8 function = 0;
        qint64 endedAt = 0;
        qint64 guardMs = 0;
    };
    // A failure is remembered this many guards long for telling strays apart.
    static constexpr qint64 KeptGuards = 4;
    static constexpr std::size_t Kept = 32;
    void expire(qint64 now);
    std::vector<Failure> m_failures; // oldest first
};
