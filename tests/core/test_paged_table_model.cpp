// The grid model over a recorded table: rows in key order wherever the grid
// looks first, new rows taken in with one query, edits checked before they are
// stored, and a cache that stays small however large the table is.

#include "storage/database.h"
#include "support/recorded_database.h"
#include "tables/cell_rules.h"
#include "tables/paged_table_model.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Runs the paged model against a real database table and compares what it shows with values read
// back by plain SQL or worked out from the inserted rows. Before each test a template copy is
// opened in m_db, and it is closed afterwards; the tests share that database object and the
// temporary folder. A typical test fills instrument 1's table, attaches a model of its own with
// setTable, then filters, orders, edits or refreshes. Rows must be inserted before setTable, or be
// followed by refresh, to be counted. Query counts and signal spies check how the model got there,
// not just the result.
class TestPagedTableModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TDatabase m_db;

    // Every Id of instrument 1's table, in order, read the plain way.
    QList<qint64> allKeys() {
        // Read straight through m_db, so the expected keys owe nothing to the model under test.
        QList<qint64> keys;
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT Id FROM Instrumento1 ORDER BY Id"));
        while (q.next())
            keys << q.value(0).toLongLong();
        return keys;
    }

    // Reads one cell past the model, so a test sees what was really stored and not what the model
    // has cached. The column name is pasted into the statement because an identifier cannot be
    // bound; the key is bound. The "<no row>" text keeps a deleted row apart from an empty cell.
    QString storedText(qint64 key, const QString& column) {
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT \"%1\" FROM Instrumento1 WHERE Id = ?").arg(column), {key});
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

private slots:
    void init() {
        // A failed check here makes Qt Test skip the test function, so nothing runs without a
        // folder to hold the copy.
        QVERIFY(m_dir.isValid());
        openTemplateCopy(m_db, m_dir.path());
    }
    void cleanup() { m_db.close(); }

    void showsColumnsInTableOrderWithTitlesAndShownDates() {
        // The nine texts fill Fecha to Alarma_4 in table order; Id and Partida are not given.
        insertRows(m_db, 1,
                   {{"05/01/2024", "10:00:07", "12.50", "20", "50", "100", "0", "0", "0"}});
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        const QStringList expected = {"Id",        "Fecha",    "Hora",     "Valor_medido",
                                      "Set_point", "Potencia", "Alarma_1", "Alarma_2",
                                      "Alarma_3",  "Alarma_4", "Partida"};
        QCOMPARE(model.columnNames(), expected);
        // A title changes only the header of its own column: column 4, which has none, still shows
        // its table name.
        model.setColumnTitle(3, QStringLiteral("Temperatura"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Temperatura"));
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Set_point"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("05/01/2024"));
        // The trailing zero must survive, which it would not if the reading went through a number.
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("12.50"));
    }

    // Blocks are found three ways (from the end, by offset, from a cached
    // neighbour's key); whichever way, row r is the r-th key, gaps included.
    void rowsFollowKeyOrderWhereverTheGridLooksFirst() {
        insertSequentialRows(m_db, 1, 3000);
        // Takes out 428 of the 3000 rows, so a row's key can no longer be had by adding one to its
        // number: row 6 holds key 8 and row 1200 holds key 1401. A model that took row numbers for
        // keys would fail here.
        m_db.exec(QStringLiteral("DELETE FROM Instrumento1 WHERE Id % 7 = 0"));
        const QList<qint64> keys = allKeys();
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        QCOMPARE(model.rowCount(), keys.size());
        const int last = static_cast<int>(keys.size()) - 1;
        const int B = PagedTableModel::BlockRows;
        // The order matters, because one model serves all the rows and each lookup can lean on
        // blocks cached by earlier ones. It starts at the end with an empty cache, then jumps to
        // the start, and visits both sides of block edges such as B and B - 1. The largest
        // multiple, 5 * B + 3, must stay below the 2572 rows left.
        for (int row : {last, 0, last - B, B, B - 1, 2 * B, 1200, 1199, last - 1, 5 * B + 3}) {
            QCOMPARE(model.keyAt(row), keys.at(row));
            QCOMPARE(model.index(row, 0).data().toLongLong(), keys.at(row));
        }
    }

    void showingTheLastRowOfALargeTableReadsOneBlock() {
        insertSequentialRows(m_db, 1, 200000);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        // Taken after setTable, so the queries spent on attaching and counting are left out of the
        // difference.
        const int before = model.queriesRun();
        // The sequential rows hold Id - 1 as their reading: row 199999 has Id 200000 and reading
        // 199999.
        QCOMPARE(model.index(199999, 3).data().toString(), QStringLiteral("199999"));
        QCOMPARE(model.queriesRun() - before, 1);
        // Walking the whole table keeps only a bounded number of blocks.
        for (int row = 0; row < model.rowCount(); row += PagedTableModel::BlockRows)
            QVERIFY(model.keyAt(row) > 0);
        QVERIFY(model.cachedBlocks() <= PagedTableModel::MaxBlocks);
    }

    void refreshTakesInNewRowsWithOneQuery() {
        insertSequentialRows(m_db, 1, 300);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        // Brings the last block into the cache before the new row exists; without this read, the
        // test could not tell whether refresh drops a stale block.
        QCOMPARE(model.index(299, 3).data().toString(), QStringLiteral("299"));
        insertRows(m_db, 1, {{"02/03/2024", "00:00:00", "new", "1", "2", "0", "0", "0", "0"}});
        QSignalSpy inserted(&model, &PagedTableModel::rowsInserted);
        const int before = model.queriesRun();
        model.refresh();
        // Compared before any cell is read again, since reading the new row may need a query of
        // its own.
        QCOMPARE(model.queriesRun() - before, 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 301);
        // The partial last block is read again, so the new row shows.
        QCOMPARE(model.index(300, 3).data().toString(), QStringLiteral("new"));
        QCOMPARE(model.index(299, 3).data().toString(), QStringLiteral("299"));
        model.refresh(); // nothing new: no signal
        QCOMPARE(inserted.size(), 1);
    }

    // setReadOnly is not called, so this also pins down that a model starts out read-only. The
    // edit tries "1" over a stored "0", so a write that slipped through would show in storedText.
    void readOnlyRefusesEveryChange() {
        insertSequentialRows(m_db, 1, 3);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 3), QStringLiteral("1")));
        QVERIFY(!model.removeRows(0, 1));
        QCOMPARE(storedText(1, QStringLiteral("Valor_medido")), QStringLiteral("0"));
        QCOMPARE(model.rowCount(), 3);
    }

    // Each row gives the model column, the typed text, whether it is taken, and what row 1 must
    // hold afterwards. For a refused edit, stored is the value insertSequentialRows put there,
    // such as "0" for the reading or "2024-03-01" for the date.
    void edits_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("number") << 3 << "21.5" << true << "21.5";
        QTest::newRow("negative") << 4 << "-3" << true << "-3";
        // Both the surrounding spaces and the odd capitals must reach the table unchanged.
        QTest::newRow("marker kept as is") << 3 << " oF " << true << " oF ";
        QTest::newRow("date stored ISO") << 1 << "05/01/2024" << true << "2024-01-05";
        QTest::newRow("time") << 2 << "23:59:59" << true << "23:59:59";
        QTest::newRow("batch text") << 10 << "Lote 'A'; DROP" << true << "Lote 'A'; DROP";
        QTest::newRow("letters in a reading") << 3 << "abc" << false << "0";
        QTest::newRow("comma decimal") << 3 << "1,5" << false << "0";
        // Well formed but not in the calendar, so a check of the pattern alone would let it
        // through.
        QTest::newRow("impossible date") << 1 << "31/02/2024" << false << "2024-03-01";
        QTest::newRow("negative year") << 1 << "05/01/-2024" << false << "2024-03-01";
        QTest::newRow("time out of range") << 2 << "25:00:00" << false << "00:00:00";
        QTest::newRow("key") << 0 << "99" << false << "1";
    }
    void edits() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        insertSequentialRows(m_db, 1, 2);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        model.setReadOnly(false);
        QSignalSpy refused(&model, &PagedTableModel::editRefused);
        QCOMPARE(model.setData(model.index(0, column), typed), accepted);
        // The signal and the return value must agree: editRefused stays silent exactly when
        // setData returns true.
        QCOMPARE(refused.isEmpty(), accepted);
        const QString name = model.columnNames().at(column);
        QCOMPARE(storedText(1, column == 0 ? QStringLiteral("Id") : name), stored);
        // The first argument of the signal must carry some text whenever an edit is refused.
        if (!accepted) QVERIFY(!refused.first().first().toString().isEmpty());
        // The other row is untouched either way.
        QCOMPARE(storedText(2, QStringLiteral("Valor_medido")), QStringLiteral("1"));
    }

    void removingARowShiftsTheRowsAfterIt() {
        insertSequentialRows(m_db, 1, 600);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        model.setReadOnly(false);
        // Loads the block around row 300 before the removal, so the later check also covers rows
        // that were already cached. Row 10 holds key 11; once it is gone, row 10 holds 12 and row
        // 300 moves from key 301 to 302.
        QCOMPARE(model.keyAt(300), 301);
        QVERIFY(model.removeRows(10, 1));
        QCOMPARE(model.rowCount(), 599);
        QCOMPARE(storedText(11, QStringLiteral("Id")), QStringLiteral("<no row>"));
        QCOMPARE(model.keyAt(10), 12);
        QCOMPARE(model.keyAt(300), 302);
    }

    void aMissingTableOrNoDatabaseIsRefused() {
        PagedTableModel model(m_db);
        // After the throw the model must be left unattached and empty, not half set up.
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, model.setTable(QStringLiteral("Instrumento99")));
        QVERIFY(!model.attached());
        QCOMPARE(model.rowCount(), 0);
        // The table name is valid this time, so the closed database alone is the reason for the
        // throw.
        m_db.close();
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, model.setTable(TDatabase::instrumentTable(1)));
    }

    // A filter compares the column with the clicked text as a bound value: a
    // quote, an apostrophe or SQL text in a cell filters exactly its rows.
    void filterSelectsExactlyTheRowsHoldingTheText_data() {
        // Each text is also the name of its data row, so a failure reports which one broke.
        QTest::addColumn<QString>("text");
        for (const char* t :
             {"Lote \"A\"", "O'Brien", "a; DROP TABLE Instrumento1; --", "x' OR '1'='1", "12.50"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void filterSelectsExactlyTheRowsHoldingTheText() {
        QFETCH(QString, text);
        insertSequentialRows(m_db, 1, 600);
        // In 600 rows this marks Ids 7, 107, 207, 307, 407 and 507, hence the count of 6 and the
        // keys 7 + 100 * r below. The text is bound here too, so it reaches the table exactly as
        // written.
        m_db.exec(QStringLiteral("UPDATE Instrumento1 SET Partida = ? WHERE Id % 100 = 7"), {text});
        // Puts a different text in the rows next to the marked ones, so a filter that merely
        // looked for filled cells would find 12 rows.
        m_db.exec(QStringLiteral("UPDATE Instrumento1 SET Partida = 'otro' WHERE Id % 100 = 8"));
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        model.setFilter(QStringLiteral("Partida"), text);
        QCOMPARE(model.rowCount(), 6);
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(model.keyAt(r), 7 + 100 * r);
            QCOMPARE(model.index(r, 10).data().toString(), text);
        }
        QCOMPARE(storedText(1, QStringLiteral("Id")), QStringLiteral("1")); // nothing dropped
    }

    void filtersOnDatesAndKeysAndRefusesWhatIsNoKey() {
        insertRows(m_db, 1,
                   {{"05/01/2024", "10:00:00", "1", "", "", "", "", "", ""},
                    {"06/01/2024", "10:00:00", "2", "", "", "", "", "", ""},
                    {"05/01/2024", "11:00:00", "3", "", "", "", "", "", ""}});
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        // The filter takes the date as the grid shows it, though edits() shows that it is stored
        // in ISO form. The first and third rows match, so row 1 of the result has reading 3.
        model.setFilter(QStringLiteral("Fecha"), QStringLiteral("05/01/2024"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("3"));
        model.setFilter(QStringLiteral("Id"), QStringLiteral("2"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("06/01/2024"));
        // A key filter that is not a number throws, and the filter on Id 2 set before it does not
        // survive: the count goes back from 1 to 3.
        QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                                 model.setFilter(QStringLiteral("Id"), QStringLiteral("dos")));
        QCOMPARE(model.rowCount(), 3); // every row again
        QVERIFY_THROWS_EXCEPTION(TDatabaseError,
                                 model.setFilter(QStringLiteral("Nada"), QStringLiteral("1")));
        model.setFilter(QStringLiteral("Set_point"), QString()); // empty cells
        QCOMPARE(model.rowCount(), 3);
    }

    // Readings are text in the table, but "100" orders after "25"; ties keep
    // key order; every screenful matches one plain ordered query.
    void orderSortsReadingsAsNumbersAcrossBlocks() {
        insertSequentialRows(m_db, 1, 3000);
        // 7919 shares no factor with 1000, so the 3000 Ids give each value from 0 to 999 exactly
        // three times. Ties are thus everywhere and can straddle a block edge: Ids 1000, 2000 and
        // 3000 all hold "0" and must take rows 0, 1 and 2 in that order.
        m_db.exec(QStringLiteral(
            "UPDATE Instrumento1 SET Valor_medido = CAST((Id * 7919) % 1000 AS TEXT)"));
        QList<qint64> expected;
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT Id FROM Instrumento1 ORDER BY CAST(Valor_medido AS REAL), Id"));
        while (q.next())
            expected << q.value(0).toLongLong();
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        model.setOrder(QStringLiteral("Valor_medido"));
        QCOMPARE(model.rowCount(), 3000);
        const int B = PagedTableModel::BlockRows;
        // Starts from the end and jumps about, as in the key order test, because under an order
        // too a block must be right whichever one is read first.
        for (int row : {2999, 0, B, B - 1, 1500, 1499, 2 * B + 5, 2998})
            QCOMPARE(model.keyAt(row), expected.at(row));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("0"));
        QCOMPARE(model.index(2999, 3).data().toString(), QStringLiteral("999"));
        // Drops the order, and rows follow the key again: no row was deleted, so row 1500 is Id
        // 1501.
        model.clearSelection();
        QCOMPARE(model.keyAt(1500), 1501);
    }

    void newRowsJoinTheFilterOrTheOrder() {
        insertSequentialRows(m_db, 1, 10);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        // All ten sequential rows have this set point. Of the two rows added next only the first
        // matches, so refresh brings the count to 11, not 12.
        model.setFilter(QStringLiteral("Set_point"), QStringLiteral("20.0"));
        insertRows(m_db, 1,
                   {{"02/03/2024", "00:00:00", "5", "20.0", "", "", "", "", ""},
                    {"02/03/2024", "00:00:01", "6", "99", "", "", "", "", ""}});
        model.refresh();
        QCOMPARE(model.rowCount(), 11);
        QCOMPARE(model.index(10, 3).data().toString(), QStringLiteral("5"));
        // The order replaces the filter instead of adding to it: the later count of 13 includes
        // the row whose set point is 99.
        model.setOrder(QStringLiteral("Valor_medido"));
        insertRows(m_db, 1, {{"02/03/2024", "00:00:02", "4.5", "20.0", "", "", "", "", ""}});
        // Created after setOrder, so only the reset from refresh is counted. Under an order a new
        // row can land in the middle, as 4.5 does here, so the model resets instead of announcing
        // rows at the end.
        QSignalSpy reset(&model, &PagedTableModel::modelReset);
        model.refresh();
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 13);
        // 0 1 2 3 4 4.5 5 5 6 ...: the new reading sits in its place.
        QCOMPARE(model.index(5, 3).data().toString(), QStringLiteral("4.5"));
    }

    void aColumnSubsetShowsOnlyThoseColumns() {
        insertSequentialRows(m_db, 1, 3);
        PagedTableModel model(m_db);
        // Column names are matched without regard to case, but columnNames gives back the table's
        // own spelling, "Fecha" for "fecha". Model columns are numbered within the subset, so
        // column 1 is the date here.
        model.setTable(TDatabase::instrumentTable(1),
                       {QStringLiteral("Id"), QStringLiteral("fecha"), QStringLiteral("Alarma_4")});
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.columnNames().at(1), QStringLiteral("Fecha"));
        QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("01/03/2024"));
        QVERIFY_THROWS_EXCEPTION(
            TDatabaseError,
            model.setTable(TDatabase::instrumentTable(1), {QStringLiteral("V_medido(Ins1)")}));
    }

    void detachLeavesNothingToRead() {
        insertSequentialRows(m_db, 1, 10);
        PagedTableModel model(m_db);
        model.setTable(TDatabase::instrumentTable(1));
        // Detaching comes before the database is closed, and the model outlives the connection:
        // the calls below must manage without it.
        model.detach();
        m_db.close();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).data().isValid());
        model.refresh(); // nothing to do, nothing thrown
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPagedTableModel)
#include "test_paged_table_model.moc"
