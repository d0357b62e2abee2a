/*
 * Turns growth of the recording's tables into signals, by remembering the highest Id handed on per
 * table and selecting what lies beyond it. The start takes the present ends of the tables as seen
 * and starts the timer; each tick then compares the database's change counter before it touches a
 * table. Rows are collected, their statement is finished, and only then are the signals emitted. A
 * full batch leaves the remembered counter old, which makes the next look continue where this one
 * stopped.
 */
#include "acquisition/recording_watcher.h"

#include "storage/database.h"
#include "storage/event_journal.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QStringList>

Q_LOGGING_CATEGORY(lcWatcher, "movira.watcher", QtWarningMsg)

RecordingWatcher::RecordingWatcher(TDatabase& db, QObject* parent) : QObject(parent), m_db(db) {
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The timer's looks never wait: while the recorder's commit waits for
        // another reader, a look that waited would hold up the windows.
        try {
            // With a zero timeout SQLite reports a busy file at once, and the look ends in the
            // catch below.
            m_db.exec(QStringLiteral("PRAGMA busy_timeout=0"));
            look();
        } catch (const TDatabaseError& e) {
            // A commit in progress or a moment's trouble: the next tick looks again.
            qCDebug(lcWatcher) << "look failed:" << e.what();
        }
        // Reached whether the look succeeded or threw, so other statements on this shared
        // connection get their usual waiting time back.
        try {
            m_db.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(m_busyMs));
        } catch (const TDatabaseError&) {
        }
    });
}

// On an empty table max(Id) is NULL, which becomes 0, so a first row with Id 1 still counts as
// new.
qint64 RecordingWatcher::lastKey(const QString& table) const {
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT max(Id) FROM %1").arg(m_db.quoted(table)));
    const qint64 key = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return key;
}

void RecordingWatcher::start() {
    // Read before the timer runs, because each tick sets the timeout to 0 and restores this value
    // afterwards.
    QSqlQuery wait = m_db.exec(QStringLiteral("PRAGMA busy_timeout"));
    m_busyMs = wait.next() ? wait.value(0).toInt() : 0;
    wait.finish();
    // Taken before the last keys: a commit that falls in between costs one needless look, whereas
    // the opposite order could hide its rows until the next commit.
    m_version = dataVersion();
    for (int n = 1; n <= Tables; ++n)
        m_lastRow[std::size_t(n)] = lastKey(TDatabase::instrumentTable(n));
    m_lastCombined = lastKey(QStringLiteral("Combinada"));
    m_hasEvents = !m_db.tableColumns(EventJournal::tableName()).isEmpty();
    m_lastEvent = m_hasEvents ? lastKey(EventJournal::tableName()) : 0;
    m_timer.start();
}

void RecordingWatcher::stop() {
    m_timer.stop();
}

qint64 RecordingWatcher::dataVersion() const {
    QSqlQuery q = m_db.exec(QStringLiteral("PRAGMA data_version"));
    const qint64 version = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return version;
}

bool RecordingWatcher::look() {
    // SQLite changes this number for commits of other connections only, so this connection's own
    // writes do not start a read.
    const qint64 version = dataVersion();
    if (version == m_version) return false;
    ++m_looks;
    bool more = false;
    bool found = false;
    for (int n = 1; n <= Tables; ++n) {
        const qint64 before = m_lastRow[std::size_t(n)];
        // The call stands left of the || so that a full batch of one instrument does not skip
        // reading the next.
        more = readInstrument(n) || more;
        found = found || m_lastRow[std::size_t(n)] != before;
    }
    const qint64 combined = m_lastCombined;
    more = readCombined() || more;
    found = found || m_lastCombined != combined;
    const qint64 event = m_lastEvent;
    more = readEvents() || more;
    found = found || m_lastEvent != event;
    // Rows left for the next look: the version is taken as seen only once
    // everything up to it was read.
    if (!more) m_version = version;
    return found;
}

// Reads instrument n's rows past the last one seen; true when more remain.
bool RecordingWatcher::readInstrument(int n) {
    qint64& last = m_lastRow[std::size_t(n)];
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT Id, %1, Hora, Valor_medido, Set_point, Potencia, Alarma_1, "
                       "Alarma_2, Alarma_3, Alarma_4 FROM %2 WHERE Id > ? ORDER BY Id LIMIT %3")
            .arg(m_db.visibleDate(QStringLiteral("Fecha")),
                 m_db.quoted(TDatabase::instrumentTable(n)))
            .arg(MaxRowsPerLook),
        {last});
    std::vector<StoredReading> rows;
    while (q.next()) {
        last = q.value(0).toLongLong();
        rows.push_back({q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                        q.value(7).toString(), q.value(8).toString(), q.value(9).toString()});
    }
    q.finish();
    // Handed on once the statement is done: a slot may read the file itself.
    for (const StoredReading& row : rows)
        Q_EMIT recorded(n, row);
    // A full batch counts as more to come. With 1200 new rows three looks read 500, 500 and 200,
    // and only the third lets the version be taken as seen; exactly 500 rows cost one extra, empty
    // look.
    return int(rows.size()) == MaxRowsPerLook;
}

bool RecordingWatcher::readCombined() {
    const qint64 key = lastKey(QStringLiteral("Combinada"));
    if (key == m_lastCombined) return false;
    // One signal covers however many combined rows came since the last look, so nothing is ever
    // left over here.
    m_lastCombined = key;
    Q_EMIT combinedRecorded();
    return false;
}

bool RecordingWatcher::readEvents() {
    if (!m_hasEvents) {
        // The journal table may appear after the start; m_lastEvent is then still 0, and its
        // events are handed on from the first.
        m_hasEvents = !m_db.tableColumns(EventJournal::tableName()).isEmpty();
        if (!m_hasEvents) return false;
    }
    QStringList columns;
    for (const QString& c : EventJournal::columns())
        columns << m_db.quoted(c);
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE Id > ? ORDER BY Id LIMIT %3")
                                .arg(columns.join(QStringLiteral(", ")),
                                     m_db.quoted(EventJournal::tableName()))
                                .arg(MaxRowsPerLook),
                            {m_lastEvent});
    std::vector<StoredEvent> events;
    while (q.next()) {
        events.push_back(EventJournal::eventAt(q));
        m_lastEvent = events.back().id;
    }
    q.finish();
    for (const StoredEvent& e : events)
        Q_EMIT eventAppended(e);
    return int(events.size()) == MaxRowsPerLook;
}
