// The journal on a real SQLite file: events stored in order and chained, a
// hand edit found and named, texts kept whole, an older file given its table,
// a missing table costing no event.

#include "storage/database.h"
#include "storage/event_journal.h"
#include "support/recorded_database.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds an event with a fixed day and level. The instrument number becomes the seconds, so
// instrument 3 gives 10:00:03.125; the % 60 keeps QTime valid for larger numbers.
JournalEvent makeEvent(EventKind kind, int instrument, const QString& text, QString before = {},
                   QString after = {}) {
    JournalEvent e;
    e.when = QDateTime(QDate(2026, 12, 15), QTime(10, 0, instrument % 60, 125));
    e.kind = kind;
    e.instrument = instrument;
    e.level = 2;
    e.text = text;
    e.before = std::move(before);
    e.after = std::move(after);
    return e;
}

// Runs sql on the closed file through a connection of its own (what a user
// with sqlite3 would do).
void editByHand(const QString& path, const QString& sql) {
    const QString name = QStringLiteral("by-hand");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    // The block above has ended by now, so no QSqlDatabase or QSqlQuery still holds the
    // connection; Qt warns when one does.
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// Each test works on its own template copy in a temporary folder, so edits and dropped tables do
// not reach the next one. append() only puts an event in the queue; it reaches the EVENTOS table
// through flush() or a moment later from the event loop. read(), count() and verify() work on the
// database, not on a journal, and so see only what has been stored.
class TestEventJournal : public QObject {
    Q_OBJECT
private slots:
    void storedInOrderAndChained();
    void handEditsAreFoundAndNamed_data();
    void handEditsAreFoundAndNamed();
    void filterIsSafeAgainstAnyText();
    void olderFileGetsItsTableAndNothingElse();
    void missingTableKeepsEventsWaiting();
};

void TestEventJournal::storedInOrderAndChained() {
    QTemporaryDir dir;
    TDatabase db;
    openTemplateCopy(db, dir.path());
    EventJournal journal(db, QStringLiteral("línea 1"));
    // The spy is made before the first append so that no signal is missed.
    QSignalSpy stored(&journal, &EventJournal::appended);
    // Quotes, a semicolon, a line break and letters of other alphabets would break or change a
    // statement built by joining texts. The text must come back exactly the same.
    const QString awkward = QStringLiteral("Partida \"A'1\";\nDROP TABLE x; -- Ωμέγα 温度");
    journal.append(makeEvent(EventKind::AlarmOn, 3, QStringLiteral("Alarma 2 activada")));
    journal.append(makeEvent(EventKind::SetPointWritten, 5, awkward, QStringLiteral("120.0"),
                         QStringLiteral("135.0")));
    journal.append(makeEvent(EventKind::AcquisitionStopped, 0, QStringLiteral("Adquisición detenida")));
    // The event loop has not run since the appends, so nothing is stored yet.
    QCOMPARE(journal.waiting(), 3);
    // wait() runs the event loop and returns after the first signal. The checks that follow expect
    // all three events stored by then, with one signal for each.
    QVERIFY(stored.wait(2000)); // stored a moment later, by itself
    QCOMPARE(journal.waiting(), 0);
    QCOMPARE(stored.size(), 3);

    const std::vector<StoredEvent> rows = EventJournal::read(db, {});
    QCOMPARE(rows.size(), std::size_t(3));
    // Newest means stored last, not latest by its moment: this event has instrument 0 and so
    // 10:00:00, earlier than the other two.
    QCOMPARE(rows[0].kind, QStringLiteral("adquisicion_fin")); // newest first
    QCOMPARE(rows[0].instrument, 0);
    QCOMPARE(rows[1].text, awkward);
    QCOMPARE(rows[1].before, QStringLiteral("120.0"));
    QCOMPARE(rows[1].after, QStringLiteral("135.0"));
    QCOMPARE(rows[1].station, QStringLiteral("línea 1"));
    QCOMPARE(rows[1].level, 2);
    QCOMPARE(rows[2].moment, QStringLiteral("2026-12-15T10:00:03.125"));
    QCOMPARE(rows[2].sequence, 1);

    // A journal started later on the same file continues the chain.
    EventJournal later(db);
    later.append(makeEvent(EventKind::DatabaseClosed, 0, QStringLiteral("x")));
    // flush() stores at once, without the event loop, and tells whether it worked. The new journal
    // has to link its event to the last row already in the file, or verify() would find a break at
    // the fourth row.
    QVERIFY(later.flush());
    const ChainCheck check = EventJournal::verify(db);
    QVERIFY2(check.whole(), qPrintable(check.reason));
    QCOMPARE(check.rows, 4);
}

// badSequence is the row where verify() must report the break, which is not always the row that
// was edited.
void TestEventJournal::handEditsAreFoundAndNamed_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("badSequence");
    QTest::addColumn<QString>("words");
    QTest::newRow("text changed") << "UPDATE EVENTOS SET Texto = 'nada' WHERE Secuencia = 3"
                                  << qint64(3) << "modificada";
    QTest::newRow("value changed") << "UPDATE EVENTOS SET Despues = '99' WHERE Secuencia = 2"
                                   << qint64(2) << "modificada";
    // Row 2 is gone, so the gap shows at row 3, the next one present.
    QTest::newRow("row removed") << "DELETE FROM EVENTOS WHERE Secuencia = 2" << qint64(3)
                                 << "borradas";
    // Sequence 5 follows 4 without a gap, so the false row is given away by its made-up hash.
    QTest::newRow("row put in") << "INSERT INTO EVENTOS (Secuencia, Momento, Tipo, Hash) VALUES "
                                   "(5, '2026-12-15T11:00:00.000', 'set_point', 'abc')"
                                << qint64(5) << "modificada";
    QTest::newRow("level changed")
        << "UPDATE EVENTOS SET Nivel = 3 WHERE Secuencia = 4" << qint64(4) << "modificada";
}

void TestEventJournal::handEditsAreFoundAndNamed() {
    QFETCH(QString, sql);
    QFETCH(qint64, badSequence);
    QFETCH(QString, words);
    QTemporaryDir dir;
    // The path outlives the block because the same file is opened again after the edit.
    QString path;
    {
        TDatabase db;
        path = openTemplateCopy(db, dir.path());
        EventJournal journal(db);
        // Four events get sequences 1 to 4, so the edit of sequence 4 tests the last row, which
        // has no later row to disagree with it.
        for (int i = 1; i <= 4; ++i)
            journal.append(makeEvent(EventKind::PowerWritten, i, QStringLiteral("Potencia"),
                                 QString::number(i), QString::number(i + 1)));
        QVERIFY(journal.flush());
        // The chain is whole before the edit, so the break found later comes from the edit alone.
        QVERIFY(EventJournal::verify(db).whole());
    }
    editByHand(path, sql);
    TDatabase db;
    db.open(path);
    const ChainCheck check = EventJournal::verify(db);
    QVERIFY(!check.whole());
    QCOMPARE(check.badSequence, badSequence);
    QVERIFY2(check.reason.contains(words), qPrintable(check.reason));
}

void TestEventJournal::filterIsSafeAgainstAnyText() {
    QTemporaryDir dir;
    TDatabase db;
    openTemplateCopy(db, dir.path());
    EventJournal journal(db);
    journal.append(makeEvent(EventKind::AlarmOn, 1, QStringLiteral("a")));
    journal.append(makeEvent(EventKind::AlarmOff, 1, QStringLiteral("b")));
    journal.append(makeEvent(EventKind::AlarmOn, 2, QStringLiteral("c")));
    // Its moment is three days earlier, but it is appended fourth, which separates the order of
    // storing from the order of dates.
    JournalEvent older = makeEvent(EventKind::AlarmOn, 2, QStringLiteral("d"));
    older.when = older.when.addDays(-3);
    journal.append(older);
    journal.append(makeEvent(EventKind::WrongPassword, 0, QStringLiteral("e")));
    QVERIFY(journal.flush());

    // The texts read, with the count's figure after them when it differs.
    const auto texts = [&](const EventFilter& f) {
        QStringList out;
        for (const StoredEvent& e : EventJournal::read(db, f))
            out << e.text;
        // A count that differs adds an extra entry to the list, so each comparison below tests
        // read() and count() with the same filter.
        const qint64 counted = EventJournal::count(db, f);
        if (counted != out.size()) out << QStringLiteral("count %1").arg(counted);
        return out;
    };
    // "d" stays in second place in spite of its earlier date.
    QCOMPARE(texts({}), (QStringList{"e", "d", "c", "b", "a"}));
    QCOMPARE(texts({{}, {}, 1, {}}), (QStringList{"b", "a"}));
    // 0 is a real value that selects events tied to no instrument; -1 in the rows below means any
    // instrument.
    QCOMPARE(texts({{}, {}, 0, {}}), (QStringList{"e"}));
    QCOMPARE(texts({{}, {}, -1, QStringLiteral("alarma_activa")}), (QStringList{"d", "c", "a"}));
    // Both days are included, so the same day twice selects that whole day. "d" also has
    // instrument 2, but falls on the 12th.
    QCOMPARE(texts({QDate(2026, 12, 15), QDate(2026, 12, 15), 2, {}}), (QStringList{"c"}));
    QCOMPARE(texts({QDate(2026, 12, 12), QDate(2026, 12, 12), -1, {}}), (QStringList{"d"}));
    // Pasted into the statement, this text would make the condition true for every row. Taken as a
    // value it matches no kind, so the list is empty and the count 0.
    QCOMPARE(texts({{}, {}, -1, QStringLiteral("x' OR '1'='1")}), QStringList{});
    // The 1 skips the newest event and the 2 limits the result, so of e, d, c, b, a it returns d
    // and c.
    QCOMPARE(EventJournal::read(db, {}, 1, 2).size(), std::size_t(2));
    QCOMPARE(EventJournal::read(db, {}, 1, 2).front().text, QStringLiteral("d"));
}

void TestEventJournal::olderFileGetsItsTableAndNothingElse() {
    QTemporaryDir dir;
    QString path;
    {
        TDatabase db;
        path = openTemplateCopy(db, dir.path());
        // This reading is stored before the table is dropped, to show later that opening the file
        // leaves other data alone.
        insertRows(db, 1, {{"15/12/2026", "10:00:00", "1.0", "2", "3", "0", "0", "0", "0"}});
    }
    editByHand(path, QStringLiteral("DROP TABLE EVENTOS"));
    TDatabase db;
    db.open(path);
    QSqlQuery q = db.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'EVENTOS'"));
    QVERIFY(q.next());
    // SQLite keeps the text of the CREATE statement, so this shows that open() made the table with
    // the journal's own statement.
    QCOMPARE(q.value(0).toString(), EventJournal::createStatements().front());
    q = db.exec(QStringLiteral("SELECT Valor_medido FROM INSTRUMENTO1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1.0"));

    // A file that cannot be written is opened as it is, with no table added.
    const QString name = QStringLiteral("read-only");
    {
        QSqlDatabase ro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        ro.setDatabaseName(dir.filePath(QStringLiteral("other.mdb")));
        QVERIFY(QFile::copy(path, ro.databaseName()));
        db.close();
        // The table is dropped from the copy first, through a writable connection, since the one
        // opened below cannot change the file.
        editByHand(ro.databaseName(), QStringLiteral("DROP TABLE EVENTOS"));
        // Connection options count only when the connection is opened, so they are set before
        // open().
        ro.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(ro.open());
        // On a read-only file ensureTable() reports false, and the query below confirms that no
        // table appeared.
        QVERIFY(!EventJournal::ensureTable(ro));
        QSqlQuery none(ro);
        QVERIFY(none.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                         "'EVENTOS'")));
        QVERIFY(none.next());
        QCOMPARE(none.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase(name);
}

void TestEventJournal::missingTableKeepsEventsWaiting() {
    QTemporaryDir dir;
    TDatabase db;
    openTemplateCopy(db, dir.path());
    EventJournal journal(db);
    QSignalSpy problems(&journal, &EventJournal::problemChanged);
    // Dropped while the journal is in use, so the next flush() finds no table to write to.
    db.exec(QStringLiteral("DROP TABLE EVENTOS"));
    journal.append(makeEvent(EventKind::AlarmOn, 1, QStringLiteral("first")));
    // A failed flush() returns false, keeps the event in the queue and announces the problem once.
    QVERIFY(!journal.flush());
    QCOMPARE(journal.waiting(), 1);
    QVERIFY(!journal.problem().isEmpty());
    QCOMPARE(problems.size(), 1);
    // Readings are recorded meanwhile.
    insertRows(db, 1, {{"15/12/2026", "10:00:00", "1.0", "2", "3", "0", "0", "0", "0"}});

    // conn is another handle to the same open connection, so the table returns to the file the
    // journal writes to.
    QSqlDatabase conn = db.database();
    QVERIFY(EventJournal::ensureTable(conn));
    journal.append(makeEvent(EventKind::AlarmOff, 1, QStringLiteral("second")));
    // One flush() stores both the event left waiting and the new one, and clears the problem.
    QVERIFY(journal.flush());
    QVERIFY(journal.problem().isEmpty());
    QCOMPARE(EventJournal::read(db, {}).size(), std::size_t(2));
    // read() gives the newest first, so back() is the oldest: the waiting event was stored ahead
    // of the later one.
    QCOMPARE(EventJournal::read(db, {}).back().text, QStringLiteral("first"));
    QVERIFY(EventJournal::verify(db).whole());
}

QTEST_GUILESS_MAIN(TestEventJournal)
#include "test_event_journal.moc"
