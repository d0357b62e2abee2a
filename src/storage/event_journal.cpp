/*
 * Queues events in memory and stores them in batches as a hash chain, then reads, counts and
 * verifies the stored rows. append() only queues; flush() gives the waiting events their sequence
 * numbers and hashes, continuing from a cached chain end, and passes them to a file transaction or
 * to the server's row writer. The cached end moves and the queue is emptied only after that
 * hand-over succeeds. Closing the database flushes and forgets the end, so the next database
 * continues its own chain. The reading functions are separate from the queue and share one column
 * order and one filter builder.
 */
#include "storage/event_journal.h"

#include "storage/database.h"
#include "storage/server_row_writer.h"

#include <QDate>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTimer>

#include <limits>

Q_LOGGING_CATEGORY(lcJournal, "movira.journal", QtWarningMsg)

namespace {

// Events kept in memory while no database takes them; the oldest go first.
constexpr qsizetype MaxWaiting = 100000;
// Rows read per statement by verify(), so a server's result stays small.
constexpr qint64 VerifyChunk = 20000;
// How often a journal on a server looks again whether the writer has sent
// the rows of an earlier run, before it reads the chain's end.
constexpr int ChainEndWaitMs = 200;
// Fixed-width fields from year down to milliseconds make text order equal time order, which the
// comparisons in whereOf() rely on. The string is also hashed, so it must come back from the
// database unchanged.
const QString MomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// The columns after Id, in table order.
QStringList dataColumns() {
    // valuesOf() gives its values in this same order, and eventAt() reads them back by position
    // after Id. A column moved here must move in both.
    return {QStringLiteral("Secuencia"), QStringLiteral("Momento"), QStringLiteral("Estacion"),
            QStringLiteral("Instrumento"), QStringLiteral("Tipo"),  QStringLiteral("Nivel"),
            QStringLiteral("Texto"),       QStringLiteral("Antes"), QStringLiteral("Despues"),
            QStringLiteral("Hash")};
}

// An instrument of 0 is stored as NULL and null texts as empty ones. Neither changes the hash:
// chainHash() treats no instrument as an empty field, and null and empty texts both have length 0.
QVariantList valuesOf(const StoredEvent& e) {
    const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    return {e.sequence,
            e.moment,
            e.station,
            e.instrument > 0 ? QVariant(e.instrument) : QVariant(),
            e.kind,
            e.level,
            text(e.text),
            text(e.before),
            text(e.after),
            e.hash};
}

QString selectList(const TDatabase& db) {
    QStringList names;
    for (const QString& c : EventJournal::columns())
        names << db.quoted(c);
    return names.join(QStringLiteral(", "));
}

} // namespace

// The query must select exactly the columns of columns(), in that order, because the values are
// taken by index.
StoredEvent EventJournal::eventAt(const QSqlQuery& q) {
    StoredEvent e;
    e.id = q.value(0).toLongLong();
    e.sequence = q.value(1).toLongLong();
    e.moment = q.value(2).toString();
    e.station = q.value(3).toString();
    // NULL goes back to 0, the value chainHash() saw as no instrument when the row was written.
    e.instrument = q.value(4).isNull() ? 0 : q.value(4).toInt();
    e.kind = q.value(5).toString();
    e.level = q.value(6).toInt();
    e.text = q.value(7).toString();
    e.before = q.value(8).toString();
    e.after = q.value(9).toString();
    e.hash = q.value(10).toString();
    return e;
}

namespace {

// The WHERE clause of filter, its values appended to binds.
QString whereOf(const TDatabase& db, const EventFilter& f, QVariantList& binds) {
    // Terms and binds must grow together: each "?" takes its value by position, so a term added
    // without its value shifts the ones after it.
    QStringList terms;
    if (f.from.isValid()) {
        terms << db.quoted(QStringLiteral("Momento")) + QStringLiteral(" >= ?");
        binds << f.from.toString(Qt::ISODate);
    }
    // The last day is included whole. For a range ending on the 5th the limit is "< the 6th", and
    // a bare date sorts before every moment of its own day, so 23:59:59.999 on the 5th still
    // matches.
    if (f.to.isValid()) {
        terms << db.quoted(QStringLiteral("Momento")) + QStringLiteral(" < ?");
        binds << f.to.addDays(1).toString(Qt::ISODate);
    }
    // 0 asks for events that have no instrument, and a negative number leaves the instrument out
    // of the filter.
    if (f.instrument == 0) {
        terms << db.quoted(QStringLiteral("Instrumento")) + QStringLiteral(" IS NULL");
    } else if (f.instrument > 0) {
        terms << db.quoted(QStringLiteral("Instrumento")) + QStringLiteral(" = ?");
        binds << f.instrument;
    }
    if (!f.kind.isEmpty()) {
        terms << db.quoted(QStringLiteral("Tipo")) + QStringLiteral(" = ?");
        binds << f.kind;
    }
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

} // namespace

EventJournal::EventJournal(TDatabase& db, QString station, QObject* parent)
    : QObject(parent), m_db(db), m_station(std::move(station)) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(FlushDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { flush(); });
    // What waits goes into the database that is closing (its own closing
    // event among them); the next one continues its own chain.
    m_closeListener = m_db.addCloseListener([this] {
        flush();
        forgetChainEnd();
    });
}

EventJournal::~EventJournal() {
    // The listener captures this object, so it is removed before the object goes. The database
    // must still exist here, both for this call and for the last flush.
    m_db.removeCloseListener(m_closeListener);
    flush();
}

// A name given to the constructor wins, then the server target's station, then the machine's name.
// The result is part of each event's hash.
QString EventJournal::station() const {
    if (!m_station.isEmpty()) return m_station;
    if (m_db.isServer()) return m_db.target().station;
    return QSysInfo::machineHostName();
}

QStringList EventJournal::columns() {
    return QStringList{QStringLiteral("Id")} + dataColumns();
}

QStringList EventJournal::createStatements() {
    return {QStringLiteral("CREATE TABLE EVENTOS (\n"
                           "    Id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "    Secuencia INTEGER NOT NULL,\n"
                           "    Momento TEXT NOT NULL,\n"
                           "    Estacion TEXT,\n"
                           "    Instrumento INTEGER,\n"
                           "    Tipo TEXT NOT NULL,\n"
                           "    Nivel INTEGER,\n"
                           "    Texto TEXT,\n"
                           "    Antes TEXT,\n"
                           "    Despues TEXT,\n"
                           "    Hash TEXT NOT NULL\n"
                           ")"),
            QStringLiteral("CREATE INDEX EVENTOS_Momento ON EVENTOS (Momento)")};
}

// Works on SQLite only, as it looks in sqlite_master. The name is compared without case, so a
// table already there as "eventos" is not created a second time.
bool EventJournal::ensureTable(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                              "name = 'EVENTOS' COLLATE NOCASE")) &&
        q.next())
        return true;
    q.finish();
    // One transaction: a file that cannot take both is left as it was.
    if (!db.transaction()) return false;
    for (const QString& sql : createStatements()) {
        if (!q.exec(sql)) {
            qCWarning(lcJournal) << "journal table not added:" << q.lastError().text();
            db.rollback();
            return false;
        }
    }
    // A failed commit is rolled back, and the comma expression then yields false.
    return db.commit() || (db.rollback(), false);
}

void EventJournal::append(const JournalEvent& event) {
    if (m_waiting.size() >= std::size_t(MaxWaiting)) {
        // Sequence numbers are given in flush(), not here, so an event dropped while waiting
        // leaves no gap in the chain.
        m_waiting.pop_front();
        setProblem(QStringLiteral("Demasiados eventos sin guardar: se descartan los más antiguos"));
    }
    m_waiting.push_back(event);
    // A running timer is not restarted; otherwise a steady stream of events would keep putting off
    // the flush.
    if (!m_timer->isActive()) m_timer->start();
}

void EventJournal::forgetChainEnd() {
    m_lastSequence.reset();
    m_lastHash.clear();
}

// On a server, events of an earlier run may still wait in the writer's queue
// or spool, so the server's last row is not the chain's end. The end this PC
// handed to its writer last is kept beside the spool: it is the end while the
// writer has rows to send (the server may be away all along); once the writer
// is idle, the later of it and the server's end is.
bool EventJournal::loadServerChainEnd() {
    const ServerRowWriter* writer = m_db.rowWriter();
    const std::optional<std::pair<qint64, QString>> local = readLocalChainEnd();
    if (writer && !writer->isIdle()) {
        // Without the local note the true end is unknown while rows are still on their way. False
        // makes flush() keep the events and look again later; numbering from the server's last row
        // could use a number twice.
        if (!local) return false;
        m_lastSequence = local->first;
        m_lastHash = local->second;
        return true;
    }
    loadChainEnd();
    // If the note says 120 and the server's last row is 118, the next event gets 121.
    if (local && local->first > *m_lastSequence) {
        m_lastSequence = local->first;
        m_lastHash = local->second;
    }
    return true;
}

QString EventJournal::localChainEndFile() const {
    const ServerRowWriter* writer = m_db.rowWriter();
    return writer ? writer->spoolFile() + QStringLiteral(".eventos") : QString();
}

// The file holds one line, the sequence and the 64-digit hash with a space between. A missing file
// or another shape counts as no note at all.
std::optional<std::pair<qint64, QString>> EventJournal::readLocalChainEnd() const {
    QFile file(localChainEndFile());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> parts = file.readAll().trimmed().split(' ');
    bool ok = false;
    const qint64 sequence = parts.value(0).toLongLong(&ok);
    if (!ok || parts.size() != 2 || parts[1].size() != 64) return std::nullopt;
    return std::pair{sequence, QString::fromLatin1(parts[1])};
}

void EventJournal::writeLocalChainEnd() const {
    // QSaveFile replaces the old note only on commit, so an interrupted write leaves the previous
    // one readable. The caller must have set m_lastSequence, which is dereferenced below.
    QSaveFile file(localChainEndFile());
    if (file.fileName().isEmpty() || !file.open(QIODevice::WriteOnly)) return;
    file.write(QByteArray::number(*m_lastSequence) + ' ' + m_lastHash.toLatin1() + '\n');
    if (!file.commit()) qCWarning(lcJournal) << "cannot keep the journal's end in" << file.fileName();
}

bool EventJournal::loadChainEnd() {
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1 DESC LIMIT 1")
                            .arg(m_db.quoted(QStringLiteral("Secuencia")),
                                 m_db.quoted(QStringLiteral("Hash")), m_db.quoted(tableName()));
    QSqlQuery q = m_db.exec(sql);
    if (q.next()) {
        m_lastSequence = q.value(0).toLongLong();
        m_lastHash = q.value(1).toString();
    } else {
        // An empty table starts at 0 with the start hash, so the first event becomes number 1, the
        // number ChainVerifier expects first.
        m_lastSequence = 0;
        m_lastHash = chainStart();
    }
    return true;
}

// Returns true when nothing is left waiting. On false the events stay queued in their order and
// are numbered afresh at the next attempt.
bool EventJournal::flush() {
    m_timer->stop();
    if (m_waiting.empty()) return true;
    // They go to the next database opened that can be written.
    if (!m_db.isOpen() || m_db.isReadOnly()) return false;
    try {
        // The end is read once and then carried along in memory, until a close or an error forgets
        // it.
        if (!m_lastSequence) {
            if (!m_db.isServer()) {
                loadChainEnd();
            } else if (!loadServerChainEnd()) {
                m_timer->start(ChainEndWaitMs);
                return false;
            }
        }
        std::vector<StoredEvent> rows;
        rows.reserve(m_waiting.size());
        // The numbering runs on local copies, so a failed store leaves the members alone. With 41
        // as the last number, three waiting events become 42, 43 and 44.
        qint64 sequence = *m_lastSequence;
        QString previous = m_lastHash;
        const QString stationName = station();
        for (const JournalEvent& e : m_waiting) {
            StoredEvent row;
            row.sequence = ++sequence;
            row.moment = e.when.toString(MomentFormat);
            row.station = stationName;
            row.instrument = e.instrument;
            row.kind = eventKindCode(e.kind);
            row.level = e.level;
            row.text = e.text;
            row.before = e.before;
            row.after = e.after;
            // All the hashed fields must be filled in before this call, and each row's hash is the
            // input of the next one, so the rows cannot be reordered afterwards.
            row.hash = chainHash(previous, row);
            previous = row.hash;
            rows.push_back(std::move(row));
        }
        if (m_db.isServer())
            storeOnServer(rows);
        else
            storeOnFile(rows);
        // Moves on only once the rows are stored or handed over. The local note comes after this
        // because it is written from these two members.
        m_lastSequence = sequence;
        m_lastHash = previous;
        if (m_db.isServer()) writeLocalChainEnd();
        // Cleared before the signals go out: a slot that appends an event adds it to the new
        // queue, where a later clear would have thrown it away.
        m_waiting.clear();
        setProblem({});
        // Rows stored in a file carry their new Id here; those for a server still have 0, since
        // they were only handed to the writer.
        for (const StoredEvent& row : rows)
            Q_EMIT appended(row);
        return true;
    } catch (const TDatabaseError& error) {
        // The chain end is read again: the table may come back another way.
        forgetChainEnd();
        setProblem(QStringLiteral("No se pueden guardar los eventos: %1").arg(error.text()));
        // The queue is kept and tried again after five seconds, unless an append made meanwhile
        // has already started the timer.
        if (!m_timer->isActive()) m_timer->start(5000);
        return false;
    }
}

// Stores the batch whole or not at all, so the chain in the file never ends halfway through it.
// Each row receives the Id the database gave it.
void EventJournal::storeOnFile(std::vector<StoredEvent>& rows) {
    QSqlDatabase db = m_db.database();
    if (!db.transaction())
        throw TDatabaseError(QStringLiteral("no se pudo empezar la transacción (%1)")
                                 .arg(db.lastError().text()));
    try {
        QStringList marks;
        marks.fill(QStringLiteral("?"), dataColumns().size());
        QSqlQuery insert =
            m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(tableName(), dataColumns().join(QStringLiteral(", ")),
                                  marks.join(QStringLiteral(", "))));
        for (StoredEvent& row : rows) {
            TDatabase::run(insert, valuesOf(row));
            row.id = insert.lastInsertId().toLongLong();
        }
        insert.finish();
        if (!db.commit())
            throw TDatabaseError(
                QStringLiteral("no se pudo confirmar (%1)").arg(db.lastError().text()));
    } catch (...) {
        // Any exception undoes the rows inserted so far and travels on to flush(), which keeps the
        // events for another try.
        db.rollback();
        throw;
    }
}

// Rows are submitted in chain order, and no Id is known at this point.
void EventJournal::storeOnServer(std::vector<StoredEvent>& rows) {
    ServerRowWriter* writer = m_db.rowWriter();
    if (!writer) throw TDatabaseError(QStringLiteral("el servidor no acepta filas"));
    for (const StoredEvent& row : rows)
        writer->submit({tableName(), dataColumns(), valuesOf(row), {}, {}});
}

void EventJournal::setProblem(const QString& problem) {
    // A retry that fails with the same text is neither logged nor signalled again. An empty text
    // tells listeners that the problem is over.
    if (problem == m_problem) return;
    m_problem = problem;
    if (!problem.isEmpty()) qCWarning(lcJournal).noquote() << problem;
    Q_EMIT problemChanged(problem);
}

// Walks the table by Id in chunks, each starting after the last Id read, so no chunk has to skip
// over earlier rows. One verifier lives through all of them, which carries the chain across their
// borders. It stops at the first broken row.
ChainCheck EventJournal::verify(const TDatabase& db, const std::function<void(qint64)>& progress) {
    ChainVerifier verifier;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT %4")
                            .arg(selectList(db), db.quoted(tableName()),
                                 db.quoted(QStringLiteral("Id")))
                            .arg(VerifyChunk);
    QSqlQuery q = db.prepare(sql);
    q.setForwardOnly(true);
    qint64 lastId = -1;
    for (;;) {
        TDatabase::run(q, {lastId});
        qint64 inChunk = 0;
        while (q.next()) {
            const StoredEvent e = eventAt(q);
            ++inChunk;
            lastId = e.id;
            if (!verifier.add(e)) return verifier.check();
        }
        q.finish();
        if (progress) progress(verifier.check().rows);
        // A short chunk is the last one: 45000 rows take chunks of 20000, 20000 and 5000. Exactly
        // 40000 need a third, empty one to find the end.
        if (inChunk < VerifyChunk) break;
    }
    return verifier.check();
}

QString EventJournal::selectSql(const TDatabase& db, const EventFilter& filter,
                                QVariantList& binds, bool newestFirst) {
    // The filter's values are appended to binds here, so a caller that adds more placeholders at
    // the end of the statement must append their values afterwards, as read() does.
    const QString where = whereOf(db, filter, binds);
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 %5")
        .arg(selectList(db), db.quoted(tableName()), where, db.quoted(QStringLiteral("Id")),
             newestFirst ? QStringLiteral("DESC") : QStringLiteral("ASC"));
}

std::vector<StoredEvent> EventJournal::read(const TDatabase& db, const EventFilter& filter,
                                            qint64 offset, qint64 limit) {
    QVariantList binds;
    QString sql = selectSql(db, filter, binds);
    // A negative limit means no limit. SQLite accepts OFFSET only after a LIMIT, so an offset
    // alone is paired with the largest qint64.
    if (limit >= 0 || offset > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        binds << (limit >= 0 ? limit : std::numeric_limits<qint64>::max()) << offset;
    }
    QSqlQuery q = db.exec(sql, binds);
    std::vector<StoredEvent> events;
    while (q.next())
        events.push_back(eventAt(q));
    return events;
}

// Uses the same WHERE clause as read(), so the total fits the pages read with the same filter.
qint64 EventJournal::count(const TDatabase& db, const EventFilter& filter) {
    QVariantList binds;
    const QString where = whereOf(db, filter, binds);
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT count(*) FROM %1%2").arg(db.quoted(tableName()), where), binds);
    return q.next() ? q.value(0).toLongLong() : 0;
}
