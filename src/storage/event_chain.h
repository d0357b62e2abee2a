#pragma once
// The journal's chain: every stored event carries a SHA-256 over the hash of
// the event before it and its own content, so an event changed, removed or
// put in by hand breaks the chain from that row on. Sequence numbers are the
// journal's own (1, 2, 3 ...), part of the hashed content, so a row removed
// shows as a gap even where the database's Id would not tell.

#include <QString>

// One row of the journal as stored.
struct StoredEvent {
    qint64 id = 0;       // the database's row id (not hashed)
    qint64 sequence = 0; // 1 for the first event of the journal
    QString moment;      // yyyy-MM-ddTHH:mm:ss.zzz, local time
    QString station;
    int instrument = 0; // 0: none
    QString kind;       // eventKindCode()
    int level = 0;
    QString text, before, after;
    QString hash; // hex SHA-256
};

// The hash before the first event.
QString chainStart();
// The hash of event chained after previous.
QString chainHash(const QString& previous, const StoredEvent& event);

// The first row that breaks the chain, if any.
struct ChainCheck {
    qint64 rows = 0;      // rows read
    qint64 badId = 0;     // 0: the chain is whole
    qint64 badSequence = 0;
    QString reason;       // Spanish, for the user
    bool whole() const { return badId == 0 && reason.isEmpty(); }
};

// Checks rows one by one, in the journal's order.
class ChainVerifier {
public:
    // Returns false at the first broken row (check() then names it).
    bool add(const StoredEvent& event);
    const ChainCheck& check() const { return m_check; }

private:
    QString m_previous = chainStart();
    qint64 m_expected = 1;
    ChainCheck m_check;
};
