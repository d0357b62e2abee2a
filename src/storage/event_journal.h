#pragma once
// EventJournal: the station's record of what happened - alarms, lost and
// found instruments, operator changes, logins - in the table Eventos of the
// open database, beside the readings. Events are only ever added; each is
// chained to the one before (event_chain.h) so a row changed, removed or put
// in by hand is found by verify().
//
// Writing never holds up a poll and never stops the recording: events wait
// in memory and are stored together a moment later (one transaction on a
// file; on a server through the readings' writer, spooled while it is away).
// When the table is missing or cannot be written the events keep waiting,
// problem() says why, and the next store tries them first.

#include "storage/event_chain.h"
#include "storage/journal_event.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
class QTimer;
class TDatabase;

// Which events to read: empty dates and kind and instrument < 0 take all.
struct EventFilter {
    QDate from, to;     // whole days, both included
    int instrument = -1; // 0: the station's own events
    QString kind;       // eventKindCode()
};

class EventJournal : public QObject {
    Q_OBJECT
public:
    // station: the name stored with each event; empty takes the server
    // station's name or, for a file, the host name.
    explicit EventJournal(TDatabase& db, QString station = {}, QObject* parent = nullptr);
    ~EventJournal() override;

    // Queues the event and returns at once; stored within FlushDelayMs.
    void append(const JournalEvent& event);
    // Stores what waits now. False when something still waits (see problem()).
    bool flush();
    qsizetype waiting() const { return qsizetype(m_waiting.size()); }
    // Why events could not be stored last time; empty when they were.
    QString problem() const { return m_problem; }
    QString station() const;

    static constexpr int FlushDelayMs = 100;
    static QString tableName() { return QStringLiteral("Eventos"); }
    // Columns in table order, Id first.
    static QStringList columns();
    // The table and its index as SQLite states them (the template holds the same).
    static QStringList createStatements();
    // Adds the table to an open SQLite file that lacks it; false when the
    // file cannot take it (read-only), which leaves the file untouched.
    static bool ensureTable(QSqlDatabase& db);

    // Reads the journal in order and checks the chain; progress(rows) is
    // called every so often. Throws TDatabaseError when it cannot be read.
    static ChainCheck verify(const TDatabase& db,
                             const std::function<void(qint64)>& progress = {});
    // The events that pass filter, newest first, from offset, at most limit
    // (limit < 0: all). Throws TDatabaseError.
    static std::vector<StoredEvent> read(const TDatabase& db, const EventFilter& filter,
                                         qint64 offset = 0, qint64 limit = -1);
    static qint64 count(const TDatabase& db, const EventFilter& filter);
    // The SELECT of columns() for filter, its values appended to binds
    // (texts are always bound, never put into the statement).
    static QString selectSql(const TDatabase& db, const EventFilter& filter, QVariantList& binds,
                             bool newestFirst = true);
    // The event on the current row of a query of selectSql().
    static StoredEvent eventAt(const QSqlQuery& query);

Q_SIGNALS:
    // An event was stored (on a server: handed to the writer).
    void appended(const StoredEvent& event);
    // The journal could not store events, or can again (empty text).
    void problemChanged(const QString& problem);

private:
    bool loadServerChainEnd();
    QString localChainEndFile() const;
    std::optional<std::pair<qint64, QString>> readLocalChainEnd() const;
    void writeLocalChainEnd() const;
    bool loadChainEnd();
    StoredEvent chained(const JournalEvent& event);
    void storeOnFile(std::vector<StoredEvent>& rows);
    void storeOnServer(std::vector<StoredEvent>& rows);
    void setProblem(const QString& problem);
    void forgetChainEnd();

    TDatabase& m_db;
    QString m_station;
    std::deque<JournalEvent> m_waiting;
    std::optional<qint64> m_lastSequence;
    QString m_lastHash;
    QString m_problem;
    QTimer* m_timer = nullptr;
    int m_closeListener = 0;
};
