// The database connection: exclusive open against a second connection and a
// second process, a file that holds every committed row on its own (copied
// while recording or after a crash, or left by a version that kept a log
// beside it), the failures of open, bound values, quoting, the date boundary
// and the layout of the template database the build makes; the open refusing
// a file without its tables and naming every failure in Spanish, and the
// template checked before a new database is copied from it. The writer lock
// beside the file: who may write, who may only read, who is refused.
#include "storage/bases_list.h"
#include "storage/database.h"
#include "storage/held_row_queue.h"
#include "storage/sqlite_dialect.h"
#include "support/read_only_file.h"
#include "support/test_files.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

// Tests TDatabase on real files, with other connections, child processes and a Python reader
// competing for them. The program is its own helper: main turns --hold and --record into
// holdDatabase and recordRows, which print one line when ready and then wait on stdin, so a test
// knows the state of the file before it acts. Each slot starts from the template copy that init
// makes at m_path. Contents are mostly checked from outside, by comparing readAsViewer with
// expectedReadings. The declaration here lets Access values travel in the data tables.
Q_DECLARE_METATYPE(TDatabase::Access)

namespace {

// Child mode of this program: hold a database open until stdin closes.
int holdDatabase(const QString& path) {
    // Stays open while getline waits below and goes when the function returns, so the end of stdin
    // is what frees the file.
    TDatabase db;
    try {
        db.open(path);
    } catch (const TDatabaseError& e) {
        // The parent looks for the word failed at the start of this line and for exit status 2.
        std::printf("failed %s\n", e.what());
        std::fflush(stdout);
        return 2;
    }
    std::printf("held\n");
    // Standard output to a pipe is buffered in blocks; without the flush the parent would wait for
    // a line that is still in this process.
    std::fflush(stdout);
    std::string line;
    // Returns at a line or at end of input, so the parent only has to close its end of the pipe.
    std::getline(std::cin, line);
    return 0;
}

// The reading stored as row I; the recording child and the checks agree on it.
QString readingOf(int i) {
    // Row 7 reads 7.5. The value follows from the row number, so a lost, repeated or misplaced row
    // shows up as a difference between lists.
    return QStringLiteral("%1.5").arg(i);
}

// Child mode of this program: commit rows one at a time, as the recorder
// does (shared: as movira-recorder does, readers welcome), then hold the
// database until stdin closes or the process is killed.
int recordRows(const QString& path, int rows, bool shared) {
    TDatabase db;
    try {
        // Record lets readers open the file beside this process; Own keeps the file to this
        // connection.
        db.open(path, shared ? TDatabase::Access::Record : TDatabase::Access::Own);
        QSqlQuery insert = db.prepare(QStringLiteral(
            "INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES (?, ?, ?)"));
        for (int i = 1; i <= rows; ++i) {
            // The time is just the row number padded to eight digits, 12 becoming 00000012; it is
            // not a clock time and nothing here reads it as one.
            const QVariantList values{QStringLiteral("2024-01-05"),
                                      QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                                      readingOf(i)};
            if (shared) {
                // Rows of a shared recording go through the queue, which keeps a row whose commit
                // meets a reader instead of failing.
                db.heldRows()->store(insert, values);
                continue;
            }
            TDatabase::run(insert, values);
            // Ends the insert before the next round binds new values to the same prepared
            // statement.
            insert.finish();
        }
    } catch (const TDatabaseError& e) {
        std::printf("failed %s\n", e.what());
        std::fflush(stdout);
        return 2;
    }
    // Printed after the last row is stored, so a parent that reads it may copy the file or kill
    // this process and still expect all the rows.
    std::printf("recorded\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// What a viewer finds in a database file: instrument 1's readings in order,
// through a read-only connection of its own that sees only that one file.
// The integrity check's answer goes first, then the readings.
QStringList readAsViewer(const QString& path) {
    // Gives each call its own connection name, since Qt replaces a connection that is added again
    // under a name in use.
    static int counter = 0;
    const QString name = QStringLiteral("visor-%1").arg(++counter);
    QStringList found;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The look must not change the file it judges.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // A check that fails puts its error text in first place, where expectedReadings has
            // ok, so damage can never compare equal.
            found << (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()
                          ? q.value(0).toString()
                          : q.lastError().text());
            if (q.exec(QStringLiteral("SELECT Valor_medido FROM Instrumento1 ORDER BY Id"))) {
                while (q.next())
                    found << q.value(0).toString();
            }
        } else {
            // A file that does not open yields a list with only the driver's message, which then
            // appears in the failed comparison.
            found << db.lastError().text();
        }
    }
    // Must come after the inner block: Qt wants the QSqlDatabase and its queries destroyed before
    // the connection is removed.
    QSqlDatabase::removeDatabase(name);
    return found;
}

// Whether a reader that does not wait at all finds the file busy.
bool newReaderIsTurnedAway(const QString& path) {
    const QString name = QStringLiteral("sin-espera");
    bool busy = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Qt's driver would otherwise keep retrying for some seconds, and a short wait for the
        // lock would hide that the file was busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
        QSqlQuery q(db);
        // True only when the file opens, the query fails and the failure is the busy kind; any
        // other error counts as not turned away.
        busy = db.open() && !q.exec(QStringLiteral("SELECT count(*) FROM Instrumento1")) &&
               SqliteDialect::isBusy(q.lastError().nativeErrorCode());
    }
    QSqlDatabase::removeDatabase(name);
    return busy;
}

// What readAsViewer finds in a sound file holding readings 1 .. rows.
QStringList expectedReadings(int rows) {
    // The leading ok is the integrity check's answer, so the list has one more entry than there
    // are rows.
    QStringList expected{QStringLiteral("ok")};
    for (int i = 1; i <= rows; ++i)
        expected << readingOf(i);
    return expected;
}

// Runs statements on the file through a plain connection of its own, as
// another tool would have changed it.
bool alter(const QString& path, const QStringList& statements) {
    // Goes false at the first failure and stays so; the statements after it are skipped. An empty
    // list merely opens and closes the file.
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "alterar");
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& sql : statements) {
            if (ok && !q.exec(sql)) {
                qWarning() << sql << q.lastError().text();
                ok = false;
            }
        }
        // Releases the last statement so that the connection can close fully and leave no lock on
        // the file.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("alterar"));
    return ok;
}

// Builds one DROP TABLE for each name. The names are spliced in because SQL cannot bind an
// identifier, which is fine for the fixed names used here.
QStringList dropped(std::initializer_list<const char*> tables) {
    QStringList statements;
    for (const char* table : tables)
        statements << QStringLiteral("DROP TABLE %1").arg(QLatin1String(table));
    return statements;
}

// Lists a table's columns in their order. Column 1 of the answer is the name; for an unknown table
// SQLite answers with no rows, so the list is empty and the comparison fails.
QStringList columnNames(TDatabase& db, const QString& table) {
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (q.next())
        names << q.value(1).toString();
    return names;
}

} // namespace

// The slots share one temporary folder for the whole run, so files made by one are still there for
// the next. That is why init and several slots delete a file before making it again.
class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("datos.mdb"));
        // QFile::copy never overwrites, so the file of the slot before has to go first.
        QFile::remove(m_path);
        QVERIFY2(QFile::copy(binPath(QStringLiteral("Modelo.mod")), m_path),
                 "the build makes Modelo.mod beside the programs");
        // The copy takes over the template's permissions, and a read-only template would make
        // every later write fail.
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // A journal or log a failed test left must not meet the fresh file.
        QFile::remove(m_path + QStringLiteral("-journal"));
        QFile::remove(m_path + QStringLiteral("-wal"));
    }
    // Undoes what a failed slot may leave behind, so that one failure does not spread to the slots
    // after it.
    void cleanup() {
        // The raw connection of a test that stopped half-way.
        if (QSqlDatabase::contains(QStringLiteral("anterior")))
            QSqlDatabase::removeDatabase(QStringLiteral("anterior"));
        // A slot that takes the permissions away and stops early would otherwise leave a file that
        // cannot be used again.
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // Compares the columns by name and by position, for windows that rely on both. The tables are
    // asked for in capitals here and in mixed case elsewhere; SQLite treats both as one name.
    void templateHasTheLayoutTheWindowsRelyOn() {
        TDatabase db;
        db.open(m_path);
        for (int n = 1; n <= 20; ++n) {
            const QStringList cols = columnNames(db, QStringLiteral("INSTRUMENTO%1").arg(n));
            QCOMPARE(cols,
                     QStringList({"Id", "Fecha", "Hora", "Valor_medido", "Set_point", "Potencia",
                                  "Alarma_1", "Alarma_2", "Alarma_3", "Alarma_4", "Partida"}));
        }
        const QStringList comb = columnNames(db, QStringLiteral("COMBINADA"));
        // Id, date and time, then seven columns for each of twenty instruments: 143 in all.
        QCOMPARE(comb.size(), 3 + 20 * 7);
        QCOMPARE(comb.mid(0, 3), QStringList({"Id", "Fecha", "Hora"}));
        QCOMPARE(comb.mid(3, 7), TDatabase::combinedColumns(1));
        // The block of instrument n starts at 3 + (n - 1) * 7, so that of instrument 20 starts at
        // 136.
        QCOMPARE(comb.mid(3 + 19 * 7, 7), TDatabase::combinedColumns(20));
        // Index 17 is the first column of instrument 3; its name has parentheses, so it must be
        // quoted in SQL.
        QCOMPARE(comb.at(3 + 2 * 7), QStringLiteral("V_medido(Ins3)"));
    }

    // Both connections are in one process, so locks that only keep processes apart would not be
    // enough to pass.
    void secondConnectionCannotOpenAnOpenDatabase() {
        TDatabase first;
        first.open(m_path);
        TDatabase second;
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, second.open(m_path));
        // A failed open leaves the object closed, and the same object opens the file further down
        // once the first has let go.
        QVERIFY(!second.isOpen());
        // The holder is not disturbed by the attempt.
        first.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha) VALUES (?)"), {"2024-01-01"});
        first.close();
        second.open(m_path);
        QCOMPARE(second.exec(QStringLiteral("SELECT count(*) FROM Instrumento1")).next(), true);
    }

    void secondProcessCannotOpenWhileHeld_data() {
        QTest::addColumn<bool>("childHolds");
        QTest::newRow("this program holds, the child fails") << false;
        QTest::newRow("the child holds, this program fails") << true;
    }
    // Plays the same clash from both sides. The side that is to hold the file must have it before
    // the other tries, so this process opens first or waits for the child's line.
    void secondProcessCannotOpenWhileHeld() {
        QFETCH(bool, childHolds);
        TDatabase here;
        if (!childHolds) here.open(m_path);
        QProcess child;
        // Starts this same test program in its holding mode.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), m_path});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(20000));
        const QByteArray answer = child.readLine();
        if (childHolds) {
            QCOMPARE(answer, QByteArray("held\n"));
            QElapsedTimer timer;
            timer.start();
            QVERIFY_THROWS_EXCEPTION(TDatabaseError, here.open(m_path));
            // The limit rules out an open that keeps retrying until some timeout before it gives
            // up.
            QVERIFY2(timer.elapsed() < 2000, "a held database fails at once");
            // End of input makes the child's getline return; the child then closes the database
            // and exits, which the wait below relies on before opening again.
            child.closeWriteChannel();
            QVERIFY(child.waitForFinished(20000));
            here.open(m_path); // free again once the other program ends
            QVERIFY(here.isOpen());
        } else {
            QVERIFY2(answer.startsWith("failed"), answer.constData());
            QVERIFY(child.waitForFinished(20000));
            // Status 2 is what holdDatabase returns when the open throws, as opposed to a crash or
            // a normal end.
            QCOMPARE(child.exitCode(), 2);
        }
    }

    // Who may open a file that another connection holds, by how each opens
    // it: one writer at a time, readers beside the recorder, the window
    // watching what a recorder writes.
    void theWriterLockDecidesWhoWritesAndWhoOnlyReads_data() {
        // The last column has two uses: the words watching and reading name a successful open of
        // that kind, and other text must occur in the refusal.
        QTest::addColumn<TDatabase::Access>("holder");
        QTest::addColumn<TDatabase::Access>("second");
        QTest::addColumn<QString>("outcome"); // watching, reading, or the refusal's text
        using A = TDatabase::Access;
        // This is the longer of the two texts: it also says who is recording, so a recorder on
        // either side has to be named. The text below stops at the opening bracket and accepts any
        // detail after it.
        const QString recording = QStringLiteral("está en uso por otro programa (la graba ");
        const QString inUse = QStringLiteral("está en uso por otro programa (");
        // The same request, Own, ends in two ways: beside a recorder it becomes a watching
        // connection, beside another window it is refused.
        QTest::newRow("recorder holds, the window watches") << A::Record << A::Own << "watching";
        QTest::newRow("recorder holds, a reader reads") << A::Record << A::Read << "reading";
        QTest::newRow("recorder holds, a second recorder") << A::Record << A::Record << recording;
        QTest::newRow("window holds, a recorder") << A::Own << A::Record << recording;
        QTest::newRow("window holds, a second window") << A::Own << A::Own << inUse;
        QTest::newRow("window holds, a reader") << A::Own << A::Read << inUse;
    }
    // A refused open must fail, then succeed once the holder closes. An accepted one must read
    // what the holder commits, be kept from writing, and leave the lock file in place when it
    // closes.
    void theWriterLockDecidesWhoWritesAndWhoOnlyReads() {
        QFETCH(TDatabase::Access, holder);
        QFETCH(TDatabase::Access, second);
        QFETCH(QString, outcome);
        TDatabase first;
        first.open(m_path, holder);
        // The lock file lies beside the database from the moment the holder has it open.
        QVERIFY(QFile::exists(m_path + QStringLiteral(".lock")));
        TDatabase other;
        if (outcome != QStringLiteral("watching") && outcome != QStringLiteral("reading")) {
            QElapsedTimer timer;
            timer.start();
            try {
                other.open(m_path, second);
                // QFAIL returns from the slot, so an open that succeeds by mistake does not run on
                // into the checks below.
                QFAIL("opened");
            } catch (const TDatabaseError& e) {
                QVERIFY2(e.text().contains(outcome), qPrintable(e.text()));
                // Both connections are in this process, so the holder named in the message must be
                // this process's own number.
                if (e.text().contains(QStringLiteral("la graba ")))
                    QVERIFY(e.text().contains(QString::number(QCoreApplication::applicationPid())));
            }
            // A second writer is told at once; a reader may wait a moment
            // for a commit in progress first.
            if (second != TDatabase::Access::Read) QVERIFY(timer.elapsed() < 1000);
            QVERIFY(!other.isOpen());
            first.close();
            // The holder takes its lock file away when it closes, so none is left to refuse the
            // next open.
            QVERIFY(!QFile::exists(m_path + QStringLiteral(".lock")));
            other.open(m_path, second); // free again once the holder closes
            QVERIFY(other.isOpen());
            return;
        }
        other.open(m_path, second);
        // Watching and reading are both read-only; they differ in isWatching, which is true only
        // for the window that asked to own the file.
        QVERIFY(other.isReadOnly());
        QCOMPARE(other.isWatching(), outcome == QStringLiteral("watching"));
        if (other.isWatching())
            QVERIFY(other.writerHolder().contains(
                QString::number(QCoreApplication::applicationPid())));
        // The holder goes on writing; the reader sees each row once it is committed.
        first.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha) VALUES (?)"), {"2024-01-01"});
        QSqlQuery count = other.exec(QStringLiteral("SELECT count(*) FROM Instrumento1"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
        // Ends the read before the next statement, so the refusal that follows cannot be put down
        // to a query still open.
        count.finish();
        QVERIFY_THROWS_EXCEPTION(
            TDatabaseError,
            other.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha) VALUES ('x')")));
        // The reader's close leaves the writer's lock alone.
        other.close();
        QVERIFY(QFile::exists(m_path + QStringLiteral(".lock")));
    }

    // A row whose commit meets a reader waits, in order, behind the rows
    // before it; the rows go in once the reader lets go, and one notice says
    // when they start waiting and one when they are written.
    void rowsThatMeetAReaderWaitInOrderAndGoInWhenItLetsGo() {
        TDatabase recorder;
        recorder.open(m_path, TDatabase::Access::Record);
        HeldRowQueue* held = recorder.heldRows();
        // A connection opened with Access::Record has a queue, and the checks below use the
        // pointer directly.
        QVERIFY(held);
        QStringList notices;
        // Sender and receiver are in one thread, so each notice is in the list by the time store
        // returns.
        connect(held, &HeldRowQueue::notice, this, [&](const QString& line) { notices << line; });
        QSqlQuery insert = recorder.prepare(
            QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES (?, ?, ?)"));
        int next = 1;
        // Stores the next reading and moves the number on, so the order of calls is the order
        // expected in the file.
        const auto store = [&] {
            held->store(insert, {QStringLiteral("2024-01-05"),
                                 QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0')),
                                 readingOf(next)});
            ++next;
        };
        // With no reader about, the row goes straight in and nothing waits.
        store();
        QCOMPARE(held->waiting(), 0);
        {
            // Named so that cleanup can remove the connection if a check stops the slot inside
            // this block.
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "anterior");
            reader.setDatabaseName(m_path);
            reader.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(reader.open());
            QSqlQuery hold(reader);
            // BEGIN alone takes no lock in SQLite. The SELECT after it takes the shared lock, and
            // the open transaction keeps that lock until COMMIT.
            QVERIFY(hold.exec(QStringLiteral("BEGIN")));
            QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM Instrumento1")) && hold.next());
            for (int i = 0; i < 5; ++i)
                store();
            QCOMPARE(held->waiting(), 5);
            // Five rows wait but there is one notice: it marks the start of the waiting, not each
            // row.
            QCOMPARE(notices.size(), 1);
            QVERIFY(notices.first().contains(QStringLiteral("las filas esperan")));
            // Runs the event loop for a while, giving the queue the chance to retry; the rows must
            // still be waiting afterwards.
            QTest::qWait(100);
            QCOMPARE(held->waiting(), 5); // nothing goes in under the reader
            // The waiting commit is next in line: a reader arriving now waits
            // behind it (here it does not wait at all, so it is told busy).
            QVERIFY(newReaderIsTurnedAway(m_path));
            // The SELECT has to end before the COMMIT, because a statement still being read would
            // keep the shared lock.
            hold.finish();
            QVERIFY(hold.exec(QStringLiteral("COMMIT")));
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("anterior"));
        // Keeps the event loop running while it waits, which lets the queue write its rows without
        // any further call to store.
        QTRY_COMPARE_WITH_TIMEOUT(held->waiting(), 0, 1000);
        // The second notice reports the whole group, so the total is two and not one for each row.
        QCOMPARE(notices.size(), 2);
        QVERIFY2(notices.last().contains(QStringLiteral("5 filas que esperaban se grabaron en orden")),
                 qPrintable(notices.last()));
        store(); // straight in again
        QCOMPARE(held->waiting(), 0);
        // One row before the reader, five behind it and one after: seven, in the order they were
        // stored.
        QCOMPARE(readAsViewer(m_path), expectedReadings(7));
    }

    // Past its bound the queue refuses a row (the recorder keeps the record
    // due) and keeps the ones it has, in order.
    void pastItsBoundTheQueueRefusesARowAndKeepsItsOwn() {
        TDatabase recorder;
        recorder.open(m_path, TDatabase::Access::Record);
        HeldRowQueue* held = recorder.heldRows();
        QSqlQuery insert = recorder.prepare(
            QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES (?, ?, ?)"));
        // Makes the row from its number alone, so the one past the bound would be recognisable in
        // the file.
        const auto values = [](int i) {
            return QVariantList{QStringLiteral("2024-01-05"),
                                QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                                readingOf(i)};
        };
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "anterior");
            reader.setDatabaseName(m_path);
            QVERIFY(reader.open());
            QSqlQuery hold(reader);
            QVERIFY(hold.exec(QStringLiteral("BEGIN")));
            QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM Instrumento1")) && hold.next());
            // Fills the queue exactly to its bound; each of these must be accepted although the
            // reader blocks the commit.
            for (int i = 1; i <= HeldRowQueue::MaxRows; ++i)
                held->store(insert, values(i));
            try {
                held->store(insert, values(HeldRowQueue::MaxRows + 1));
                QFAIL("a row past the bound was taken");
            } catch (const TDatabaseError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("ya esperan %1 filas")
                                               .arg(HeldRowQueue::MaxRows)),
                         qPrintable(e.text()));
            }
            // The refused row neither entered the queue nor pushed out an older one.
            QCOMPARE(held->waiting(), HeldRowQueue::MaxRows);
            hold.finish();
            QVERIFY(hold.exec(QStringLiteral("COMMIT")));
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("anterior"));
        // Allows more time than the test above because a full queue has to be written.
        QTRY_COMPARE_WITH_TIMEOUT(held->waiting(), 0, 20000);
        // The list ends at the bound, so the refused row did not reach the file by another way
        // either.
        QCOMPARE(readAsViewer(m_path), expectedReadings(HeldRowQueue::MaxRows));
    }

    // At the stop the rows that wait are written once the reader lets go
    // (here a python3 reader that holds the file for a second).
    void closeWritesWhatWaitsOnceTheReaderLetsGo() {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed");
        // No event loop runs between storing the rows and closing, so close itself has to wait for
        // the reader and write them.
        TDatabase recorder;
        recorder.open(m_path, TDatabase::Access::Record);
        QSqlQuery insert = recorder.prepare(
            QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) VALUES (?, ?, ?)"));
        QProcess reader;
        // The reader has to be another process: close blocks this thread, and a reader living in
        // it could never let go. The isolation level of None leaves BEGIN and COMMIT to the script
        // alone.
        reader.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3, sys, time\n"
                                     "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                     "c.execute('BEGIN')\n"
                                     "c.execute('SELECT count(*) FROM Instrumento1').fetchone()\n"
                                     "print('holding', flush=True)\n"
                                     "time.sleep(1)\n"
                                     "c.execute('COMMIT')\n"),
                      m_path});
        // The script prints only after its SELECT, so from here on the shared lock is known to be
        // held.
        QVERIFY(reader.waitForReadyRead(10000));
        for (int i = 1; i <= 3; ++i)
            recorder.heldRows()->store(insert, {QStringLiteral("2024-01-05"),
                                                QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                                                readingOf(i)});
        // Shows that the rows really are behind the reader; otherwise the close below would have
        // nothing to prove.
        QCOMPARE(recorder.heldRows()->waiting(), 3);
        // Drops the prepared insert, so that no statement of this connection is alive when it
        // closes.
        insert = QSqlQuery();
        recorder.close();
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(readAsViewer(m_path), expectedReadings(3));
    }

    void aCopyOfTheFileAloneHoldsEveryCommittedRow_data() {
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("shared");
        QTest::newRow("copied while the recorder runs") << false << false;
        QTest::newRow("copied after the recorder was killed") << true << false;
        QTest::newRow("shared with readers, copied while it records") << false << true;
        QTest::newRow("shared with readers, copied after a kill") << true << true;
    }
    // A child records and reports, and the file is copied while that child still has it open or
    // after it was killed. The copy, and later the original, must hold all 500 rows.
    void aCopyOfTheFileAloneHoldsEveryCommittedRow() {
        QFETCH(bool, killed);
        QFETCH(bool, shared);
        const int rows = 500;
        QProcess child;
        // The order is the one main reads: count, then path, then an optional last word whose mere
        // presence means shared.
        QStringList args{QStringLiteral("--record"), QString::number(rows), m_path};
        if (shared) args << QStringLiteral("shared");
        child.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(child.waitForStarted());
        // A generous limit, because the line comes only after 500 separate commits.
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine(), QByteArray("recorded\n"));
        if (killed) {
            child.kill(); // no close, no clean-up: as a crash or a power cut leaves it
            QVERIFY(child.waitForFinished(20000));
        }
        // Only the database file goes to the stick, never anything beside it.
        QTemporaryDir stick;
        const QString copy = stick.filePath(QStringLiteral("copia.mdb"));
        // Unless it was killed, the child is still running here, so the file is copied under an
        // open writer.
        QVERIFY(QFile::copy(m_path, copy));
        QCOMPARE(readAsViewer(copy), expectedReadings(rows));
        // Shared: the recording itself is read while its writer runs.
        if (shared) QCOMPARE(readAsViewer(m_path), expectedReadings(rows));
        if (!killed) {
            // Ends the child in good order; the open below needs the file to itself.
            child.closeWriteChannel();
            QVERIFY(child.waitForFinished(20000));
            QCOMPARE(child.exitCode(), 0);
        }
        TDatabase db; // the recording itself opens again, nothing lost
        // After a kill no close has run, so this open also has to cope with whatever the dead
        // process left beside the file.
        db.open(m_path);
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Instrumento1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), rows);
    }

    // Builds the pair of files with a raw connection, shows that the database file without its log
    // lacks rows, then lets TDatabase open the pair and checks that the file has become complete
    // by itself.
    void aFileLeftWithAWriteAheadLogHasItFoldedInAtOpen() {
        // An earlier version kept committed rows in "<name>-wal" until it
        // closed; a crash left them there. Build such a pair of files.
        const int rows = 300; // below the log's automatic checkpoint
        const QString left = m_dir.filePath(QStringLiteral("anterior.mdb"));
        QFile::remove(left);
        QFile::remove(left + QStringLiteral("-wal"));
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "anterior");
            old.setDatabaseName(m_path);
            QVERIFY(old.open());
            QSqlQuery q(old);
            // Exclusive locking is set before the log mode, and in that order SQLite keeps the
            // log's index in memory instead of in a third file beside the database.
            for (const char* sql : {"PRAGMA locking_mode=EXCLUSIVE", "PRAGMA journal_mode=WAL",
                                    "PRAGMA synchronous=FULL"})
                QVERIFY2(q.exec(QLatin1String(sql)), sql);
            // Each insert commits by itself, so the rows pile up in the log as separate commits.
            for (int i = 1; i <= rows; ++i) {
                QVERIFY(q.prepare(
                    QStringLiteral("INSERT INTO Instrumento1 (Valor_medido) VALUES (?)")));
                q.addBindValue(readingOf(i));
                QVERIFY(q.exec());
            }
            QVERIFY2(QFileInfo::exists(m_path + QStringLiteral("-wal")), "the rows are in the log");
            // Both files are copied while the connection is open. Closing it would fold the log
            // into the file and delete it, and the case to be tested would be gone.
            QVERIFY(QFile::copy(m_path, left));
            QVERIFY(QFile::copy(m_path + QStringLiteral("-wal"), left + QStringLiteral("-wal")));
            q.finish();
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("anterior"));
        const QString alone = m_dir.filePath(QStringLiteral("sola.mdb"));
        QFile::remove(alone);
        QVERIFY(QFile::copy(left, alone));
        // The control: if the file alone had every row, the rest of the slot would prove nothing
        // about the log.
        QVERIFY2(readAsViewer(alone) != expectedReadings(rows), "the file alone lacks rows");

        TDatabase db;
        db.open(left);
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Instrumento1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), rows);
        q.finish();
        db.close();
        QVERIFY2(!QFileInfo::exists(left + QStringLiteral("-wal")), "the log is gone");
        // Read after the close and without a log beside it, so the rows can only come from the
        // database file.
        QCOMPARE(readAsViewer(left), expectedReadings(rows));
    }

    void openFailsWithoutCreatingAnything_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents"); // empty: no file
        QTest::newRow("empty path") << QString() << QByteArray();
        QTest::newRow("missing file") << QStringLiteral("nada.mdb") << QByteArray();
        // The dot resolves to the temporary folder itself, a path that exists but is no file.
        QTest::newRow("folder") << QStringLiteral(".") << QByteArray();
        QTest::newRow("not a database")
            << QStringLiteral("texto.mdb") << QByteArray("esto no es una base de datos\n");
    }
    void openFailsWithoutCreatingAnything() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        // An empty name stays an empty path; joined to the folder it would turn into the folder
        // case.
        const QString path = name.isEmpty() ? QString() : m_dir.filePath(name);
        if (!contents.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        TDatabase db;
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, db.open(path));
        QVERIFY(!db.isOpen());
        // The object does not keep the path of an open that failed.
        QVERIFY(db.path().isEmpty());
        if (name == QStringLiteral("nada.mdb"))
            QVERIFY2(!QFile::exists(path), "a missing database is never created");
        // A file that is no database must be refused with its bytes untouched.
        if (!contents.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), contents);
        }
        // A statement on a connection that is not open throws the same exception instead of
        // returning an empty result.
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, db.exec(QStringLiteral("SELECT 1")));
    }

    void aDatabaseWithoutItsTablesIsRefusedNamingThem_data() {
        QTest::addColumn<bool>("fromTemplate"); // false: an empty SQLite file
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("missing"); // empty: the open succeeds
        // All twenty instruments are missing, and the message shortens them to first a last
        // instead of listing each.
        QTest::newRow("an empty file: no tables at all")
            << false << QStringList()
            << QStringLiteral("las tablas: Instrumento1 a Instrumento20, Combinada");
        QTest::newRow("another program's database")
            << false << QStringList{QStringLiteral("CREATE TABLE Clientes (Nombre TEXT)")}
            << QStringLiteral("las tablas: Instrumento1 a Instrumento20, Combinada");
        QTest::newRow("instrument 3 missing")
            << true << dropped({"INSTRUMENTO3"}) << QStringLiteral("la tabla: Instrumento3");
        QTest::newRow("instrument 3 and the combined table missing")
            << true << dropped({"INSTRUMENTO3", "COMBINADA"})
            << QStringLiteral("las tablas: Instrumento3, Combinada");
        // Two neighbours, 1 and 2, are listed one by one; the run 7, 8, 9 is shortened to its
        // ends; 20 stands alone. So a range begins at three in a row.
        QTest::newRow("two neighbours and a run of three")
            << true
            << dropped({"INSTRUMENTO1", "INSTRUMENTO2", "INSTRUMENTO7", "INSTRUMENTO8",
                        "INSTRUMENTO9", "INSTRUMENTO20"})
            << QStringLiteral("las tablas: Instrumento1, Instrumento2, Instrumento7 a "
                              "Instrumento9, Instrumento20");
        // The name is present in the schema but belongs to a view, so a check by name alone would
        // let it through.
        QTest::newRow("a table of that name that is a view is no table")
            << true
            << QStringList{QStringLiteral("DROP TABLE COMBINADA"),
                           QStringLiteral("CREATE VIEW Combinada AS SELECT 1")}
            << QStringLiteral("la tabla: Combinada");
        // Each table is renamed by way of x, because SQLite ignores case in names and a direct
        // change from capitals to small letters would clash with the table itself.
        QStringList lower;
        for (int n = 1; n <= 20; ++n)
            lower << QStringLiteral("ALTER TABLE INSTRUMENTO%1 RENAME TO x%1").arg(n)
                  << QStringLiteral("ALTER TABLE x%1 RENAME TO instrumento%1").arg(n);
        lower << QStringLiteral("ALTER TABLE COMBINADA RENAME TO x")
              << QStringLiteral("ALTER TABLE x RENAME TO combinada");
        QTest::newRow("tables in any letter case open") << true << lower << QString();
    }
    void aDatabaseWithoutItsTablesIsRefusedNamingThem() {
        QFETCH(bool, fromTemplate);
        QFETCH(QStringList, statements);
        QFETCH(QString, missing);
        const QString path = m_dir.filePath(QStringLiteral("incompleta.mdb"));
        QFile::remove(path);
        // The other branch writes a file of no bytes, which SQLite accepts as a database without
        // tables.
        if (fromTemplate)
            QVERIFY(QFile::copy(m_path, path));
        else
            writeFile(path, {});
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(alter(path, statements));
        // Taken after the statements have run, so the comparison at the end covers only what the
        // refused open does.
        const QByteArray bytes = readFile(path);

        TDatabase db;
        if (missing.isEmpty()) {
            db.open(path);
            QVERIFY(db.isOpen());
            // Finding the tables in any letter case is not enough; statements that spell the names
            // the usual way must work on them too.
            db.exec(QStringLiteral("INSERT INTO Instrumento4 (Hora) VALUES ('10:00:00')"));
            db.exec(QStringLiteral("INSERT INTO Combinada (Hora) VALUES ('10:00:00')"));
            return;
        }
        try {
            db.open(path);
            QFAIL("opened");
        } catch (const TDatabaseError& e) {
            // The whole text is compared, including singular or plural and the order: instruments
            // by number, then the combined table.
            QCOMPARE(e.text(),
                     QStringLiteral("La base de datos %1 no tiene %2").arg(path, missing));
        }
        QVERIFY(!db.isOpen());
        QCOMPARE(readFile(path), bytes); // refused, and left as it was
        // The check of a closed file refuses it as well, so the same rule holds without opening a
        // TDatabase object.
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, TDatabase::checkFile(path));
    }

    void openFailuresSayWhyInSpanish_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("expected"); // the text's start; %1 is the path
        QTest::newRow("missing file") << "missing"
                                      << "El archivo no existe: %1";
        QTest::newRow("folder") << "folder"
                                << "No es un archivo sino una carpeta: %1";
        QTest::newRow("not a database")
            << "text"
            << "El archivo %1 no es una base de datos (file is not a database";
        QTest::newRow("held by another connection")
            << "held"
            << "La base de datos %1 está en uso por otro programa (database is locked";
        QTest::newRow("no permission to read")
            << "unreadable"
            << "No se puede abrir el archivo %1: falta permiso de acceso al archivo o a su "
               "carpeta (";
    }
    // Brings about one cause for each row and checks the start of the message, since the driver's
    // words after the bracket are not fixed here.
    void openFailuresSayWhyInSpanish() {
        QFETCH(QString, cause);
        QFETCH(QString, expected);
        QString path = m_path;
        // Declared out here so that, in the held case, the file is still in use when the second
        // open is tried.
        TDatabase holder;
        if (cause == QStringLiteral("missing")) path = m_dir.filePath(QStringLiteral("nada.mdb"));
        if (cause == QStringLiteral("folder")) path = m_dir.path();
        if (cause == QStringLiteral("text")) writeFile(path, "esto no es una base de datos\n");
        if (cause == QStringLiteral("held")) holder.open(path);
        if (cause == QStringLiteral("unreadable")) {
            // The system lets root read a file whatever its permissions say, so the failure could
            // not be produced.
            if (geteuid() == 0) QSKIP("permissions do not hold back root");
            QFile(path).setPermissions({});
        }
        TDatabase db;
        try {
            db.open(path);
            QFAIL("opened");
        } catch (const TDatabaseError& e) {
            QVERIFY2(e.text().startsWith(expected.arg(path)), e.what());
            // The explanation alone (what movira-cli says): the Spanish
            // without the driver's own words.
            const qsizetype driver = expected.indexOf(QStringLiteral(" ("));
            // The cut is made in the pattern before the path goes in, so brackets in the path do
            // no harm. The missing file and the folder have no driver text, and there the
            // explanation is the whole message.
            QCOMPARE(e.explanation(), driver < 0 ? e.text() : expected.left(driver).arg(path));
        }
        // Gives the permissions back after the unreadable case.
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // A file the system lets us only read opens for looking at it, says so, and
    // leaves the file as it was; the same file made writable again records.
    void aFileThatCannotBeWrittenOpensForLookingOnly() {
        {
            // This connection closes at the end of its block, so the bytes saved next are those of
            // a finished file.
            TDatabase db;
            db.open(m_path);
            db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora, Valor_medido) "
                                   "VALUES ('2026-12-16', '10:00:00', '21.5')"));
        }
        const QByteArray before = readFile(m_path);
        ReadOnlyFile readOnly(m_path);
        // Some systems or users offer no way to take the write permission away; the slot is
        // skipped there, not failed.
        if (!readOnly.ok()) QSKIP("no way to make a file read-only here");
        {
            TDatabase db;
            db.open(m_path);
            QVERIFY(db.isOpen());
            QVERIFY(db.isReadOnly());
            QSqlQuery rows = db.exec(QStringLiteral("SELECT Valor_medido FROM Instrumento1"));
            QVERIFY(rows.next());
            QCOMPARE(rows.value(0).toString(), QStringLiteral("21.5"));
            rows.finish();
            try {
                db.exec(QStringLiteral("DELETE FROM Instrumento1"));
                QFAIL("a read-only file took a write");
            } catch (const TDatabaseError& e) {
                // The open succeeds and the write is what fails, with a message that gives the
                // reason.
                QVERIFY2(e.text().contains(QStringLiteral("es de solo lectura")), e.what());
            }
            db.close();
            // The read-only state belongs to the open connection and ends with it.
            QVERIFY(!db.isReadOnly());
        }
        QCOMPARE(readFile(m_path), before);
        readOnly.release();
        TDatabase db;
        db.open(m_path);
        // The same path records again once it is writable, so nothing from the read-only open has
        // stuck to it.
        QVERIFY(!db.isReadOnly());
        db.exec(QStringLiteral("DELETE FROM Instrumento1"));
    }

    void driverFailuresAreNamedPlainly_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("busy") << "5"
                              << "database is locked"
                              << "La base de datos /d/a.mdb está en uso por otro programa "
                                 "(database is locked)";
        QTest::newRow("locked") << "6"
                                << "x"
                                << "La base de datos /d/a.mdb está en uso por otro "
                                   "programa (x)";
        // An extended SQLite code keeps the primary one in its low byte: 26 with 1 shifted above
        // it is 282 and must still be taken as 26.
        QTest::newRow("not a database (extended code)")
            << QString::number(26 | (1 << 8)) << "file is not a database"
            << "El archivo /d/a.mdb no es una base de datos (file is not a database)";
        QTest::newRow("cannot open") << "14"
                                     << "unable to open database file"
                                     << "No se puede abrir el archivo /d/a.mdb: falta permiso de "
                                        "acceso al archivo o a su carpeta (unable to open "
                                        "database file)";
        QTest::newRow("permission") << "3"
                                    << "access permission denied"
                                    << "No se puede abrir el archivo /d/a.mdb: falta permiso de "
                                       "acceso al archivo o a su carpeta (access permission "
                                       "denied)";
        QTest::newRow("read-only") << "8"
                                   << "attempt to write a readonly database"
                                   << "La base de datos /d/a.mdb es de solo lectura: no se pueden "
                                      "guardar registros (attempt to write a readonly database)";
        QTest::newRow("disk full") << "13"
                                   << "database or disk is full"
                                   << "No queda espacio para la base de datos /d/a.mdb: el disco "
                                      "está lleno (database or disk is full)";
        QTest::newRow("input/output") << "10"
                                      << "disk I/O error"
                                      << "Error de lectura o escritura en el disco de la base de "
                                         "datos /d/a.mdb (disk I/O error)";
        QTest::newRow("damaged") << "11"
                                 << "database disk image is malformed"
                                 << "La base de datos /d/a.mdb está dañada (database disk image "
                                    "is malformed)";
        // Code 1 covers many errors, so the case is told by its text. Only the word after the
        // colon is the table; the driver's own words after it do not belong to the name.
        QTest::newRow("missing table") << "1"
                                       << "no such table: Instrumento4 Unable to execute"
                                       << "La base de datos /d/a.mdb no tiene la tabla "
                                          "Instrumento4 (no such table: Instrumento4 Unable to "
                                          "execute)";
        // A code without wording of its own gets the general sentence, with the driver's text kept
        // in brackets.
        QTest::newRow("anything else") << "19"
                                       << "constraint failed"
                                       << "Error de la base de datos /d/a.mdb (constraint failed)";
        // With no driver text the brackets are left out as well.
        QTest::newRow("no code") << ""
                                 << ""
                                 << "Error de la base de datos /d/a.mdb";
    }
    void driverFailuresAreNamedPlainly() {
        QFETCH(QString, code);
        QFETCH(QString, driverText);
        QFETCH(QString, expected);
        QCOMPARE(SqliteDialect::describeError(code, driverText, QStringLiteral("/d/a.mdb")),
                 expected);
        // Without a path the same words name the database in general.
        QCOMPARE(SqliteDialect::describeError(code, driverText),
                 QString(expected).remove(QStringLiteral(" /d/a.mdb")));
    }

    void aTemplateThatIsNoDatabaseIsRefusedBeforeAnythingIsCopied_data() {
        QTest::addColumn<QByteArray>("contents"); // empty: the template with statements
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason"); // part of the reason; empty: copied
        QTest::newRow("a text file") << QByteArray("no soy una base\n") << QStringList()
                                     << QStringLiteral("no es una base de datos");
        // Two pages' worth of one byte: long enough to be a database by size, so the refusal has
        // to come from the contents.
        QTest::newRow("bytes of another kind") << QByteArray(8192, '\x7f') << QStringList()
                                               << QStringLiteral("no es una base de datos");
        QTest::newRow("instrument 3 missing") << QByteArray() << dropped({"INSTRUMENTO3"})
                                              << QStringLiteral("no tiene la tabla: Instrumento3");
        QTest::newRow("combined table missing") << QByteArray() << dropped({"COMBINADA"})
                                                << QStringLiteral("no tiene la tabla: Combinada");
        // An empty reason marks the case in which the copy must succeed.
        QTest::newRow("the sound template") << QByteArray() << QStringList() << QString();
    }
    void aTemplateThatIsNoDatabaseIsRefusedBeforeAnythingIsCopied() {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        // A folder for this row alone, so the listings below can be compared exactly.
        QTemporaryDir program;
        const QString templateFile = program.filePath(QStringLiteral("Modelo.mod"));
        if (contents.isEmpty()) {
            QVERIFY(QFile::copy(m_path, templateFile));
            QVERIFY(alter(templateFile, statements));
        } else {
            writeFile(templateFile, contents);
        }
        QFile(templateFile).setPermissions(QFile::ReadOwner); // installed read-only
        // Read before the call and compared after it, because checking a database means opening
        // it, and an open can write.
        const QByteArray before = readFile(templateFile);
        const QString target = program.filePath(QStringLiteral("MVdatos/nueva.mdb"));
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("MVdatos"))));

        QString why;
        const CopyResult result = createFromTemplate(templateFile, target, &why);
        QCOMPARE(readFile(templateFile), before); // the check changes nothing
        // Hidden files are included so that a leftover of any name shows; MVdatos is a folder and
        // does not appear in a list of files.
        const QStringList left = QDir(program.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("Modelo.mod")}); // no journal beside it
        if (reason.isEmpty()) {
            QCOMPARE(result, CopyResult::Copied);
            // Compared before the copy is opened, while it must still be equal to the template
            // byte for byte.
            QCOMPARE(readFile(target), before);
            TDatabase db;
            // The template was read-only; the copy must nevertheless open as a database of its
            // own.
            db.open(target);
            return;
        }
        QCOMPARE(result, CopyResult::TemplateInvalid);
        QVERIFY2(why.contains(reason), qPrintable(why));
        // The reason names the template and not the target, since that is the file at fault.
        QVERIFY2(why.contains(templateFile), qPrintable(why));
        QVERIFY2(!QFileInfo::exists(target), "no stray file is left behind");
        QCOMPARE(QDir(program.filePath(QStringLiteral("MVdatos")))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        // A missing template stays its own case.
        QCOMPARE(createFromTemplate(program.filePath(QStringLiteral("no.mod")), target),
                 CopyResult::TemplateMissing);
    }

    void valuesAreBoundNeverSpliced() {
        TDatabase db;
        db.open(m_path);
        // Spliced between quotes, this text would end the string and carry a DELETE of its own;
        // bound, it is just the text of a cell.
        const QString hostile = QStringLiteral("x'); DELETE FROM Instrumento1; --");
        db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha, Partida) VALUES (?, ?)"),
                {QStringLiteral("2024-01-01"), hostile});
        // Stored twice so that a delete carried by the second insert would show as a missing first
        // row.
        db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha, Partida) VALUES (?, ?)"),
                {QStringLiteral("2024-01-02"), hostile});
        QSqlQuery q = db.exec(QStringLiteral("SELECT Partida FROM Instrumento1 ORDER BY Id"));
        int rows = 0;
        while (q.next()) {
            QCOMPARE(q.value(0).toString(), hostile);
            ++rows;
        }
        QCOMPARE(rows, 2);
    }

    // Each name would break or change its meaning if it went in bare, apart from the plain one,
    // which shows that quoting does no harm.
    void quotedNamesReachTheDatabaseAsTheyAre_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parentheses") << "V_medido(Ins3)";
        QTest::newRow("plain") << "Fecha";
        QTest::newRow("blank inside") << "Valor medido";
        QTest::newRow("double quote inside") << "a\"b";
        QTest::newRow("reserved word") << "Order";
        QTest::newRow("accented") << "Año";
    }
    void quotedNamesReachTheDatabaseAsTheyAre() {
        QFETCH(QString, name);
        TDatabase db;
        db.open(m_path);
        const QString column = TDatabase::quotedIdentifier(name);
        // A temporary table lives apart from the database file and ends with the connection, so
        // odd column names never reach the layout.
        db.exec(QStringLiteral("CREATE TEMP TABLE Nombres (%1 TEXT)").arg(column));
        db.exec(QStringLiteral("INSERT INTO Nombres (%1) VALUES (?)").arg(column), {"x"});
        // Asks for the column in two ways: its name as the schema has it, and its value through
        // the quoted form. SQLite may read an unknown quoted name as a string, so the value must
        // come back as x and not as the name.
        QSqlQuery q = db.exec(QStringLiteral("SELECT p.name, (SELECT %1 FROM Nombres) "
                                             "FROM pragma_table_info('Nombres', 'temp') AS p")
                                  .arg(column));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), name);
        QCOMPARE(q.value(1).toString(), QStringLiteral("x"));
    }

    void driverErrorsAreThrownWithTheirText() {
        TDatabase db;
        db.open(m_path);
        try {
            // The template has tables 1 to 20, so number 21 is a name that looks right and does
            // not exist.
            db.exec(QStringLiteral("INSERT INTO Instrumento21 (Fecha) VALUES (?)"), {"x"});
            QFAIL("no error");
        } catch (const TDatabaseError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("no such table")), e.what());
        }
    }

    void deleteInstrumentRowsEmptiesOnlyThatTable() {
        TDatabase db;
        db.open(m_path);
        // One row for instrument 1 and two for instrument 2, so the delete has more than one row
        // to clear and a neighbour to spare.
        for (int n : {1, 2, 2})
            db.exec(QStringLiteral("INSERT INTO %1 (Hora) VALUES (?)")
                        .arg(TDatabase::instrumentTable(n)),
                    {"10:00:00"});
        db.deleteInstrumentRows(2);
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT (SELECT count(*) FROM Instrumento1), (SELECT count(*) FROM Instrumento2)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 0);
    }

    void closeListenersRunBeforeTheConnectionCloses() {
        TDatabase db;
        db.open(m_path);
        bool wasOpen = false;
        // Records the state at the moment of the call. The flag starts false, so a listener that
        // never runs fails the test just like one that runs too late.
        const int key = db.addCloseListener([&] { wasOpen = db.isOpen(); });
        db.close();
        QVERIFY(wasOpen);
        QVERIFY(!db.isOpen());
        // wasOpen is destroyed before db, so a listener left in place would refer to a dead
        // variable if it ran at the end of db.
        db.removeCloseListener(key);
        db.open(m_path); // the same object opens again
        QVERIFY(db.isOpen());
        QCOMPARE(db.path(), m_path);
    }

    void datesCrossTheBoundary_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "05/01/2024"
                               << "2024-01-05";
        QTest::newRow("year end") << "31/12/2023"
                                  << "2023-12-31";
        QTest::newRow("leap day") << "29/02/2024"
                                  << "2024-02-29";
        // A shown date that is not in the calendar crosses unchanged both ways, so a wrong entry
        // is neither lost nor moved to another day.
        QTest::newRow("no such day: kept") << "31/02/2024"
                                           << "31/02/2024";
        QTest::newRow("negative year: kept") << "05/01/-2024"
                                             << "05/01/-2024";
        QTest::newRow("not a date: kept") << "ayer"
                                          << "ayer";
        QTest::newRow("empty") << ""
                               << "";
    }

    // Stored texts that only look like ISO dates (a hand-edited cell) are
    // shown as they are.
    void isoLookalikesAreShownAsStored() {
        // In turn: a day that February lacks, a month of one digit, a letter among the digits,
        // slashes for dashes, and one character too many.
        for (const QString& text : {QStringLiteral("2024-02-31"), QStringLiteral("2024-1-05"),
                                    QStringLiteral("20a4-01-05"), QStringLiteral("2024/01/05"),
                                    QStringLiteral("2024-01-050")})
            QCOMPARE(TDatabase::dateFromIso(text), text);
    }
    // Checks both directions in C++, then the SQL expression on the stored value. The two must
    // agree, or a date would look different depending on which of them converted it.
    void datesCrossTheBoundary() {
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QCOMPARE(TDatabase::dateToIso(shown), stored);
        QCOMPARE(TDatabase::dateFromIso(stored), shown);

        TDatabase db;
        db.open(m_path);
        db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha) VALUES (?)"), {stored});
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM Instrumento1")
                                  .arg(TDatabase::visibleDateSql(QStringLiteral("Fecha"))));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), shown);
    }

    // As shown, these dates would sort by day first and put 02/01/2024 before 31/12/2023. Stored
    // with the year first, plain text order is the order in time.
    void isoDatesSortChronologically() {
        TDatabase db;
        db.open(m_path);
        const QStringList shown{"02/01/2024", "31/12/2023", "01/02/2023", "15/01/2024"};
        // Inserted out of order, so the result cannot be right by insertion order alone.
        for (const QString& d : shown)
            db.exec(QStringLiteral("INSERT INTO Instrumento1 (Fecha, Hora) VALUES (?, ?)"),
                    {TDatabase::dateToIso(d), "00:00:00"});
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT Fecha FROM Instrumento1 ORDER BY Fecha, Hora"));
        QStringList order;
        while (q.next())
            order << TDatabase::dateFromIso(q.value(0).toString());
        QCOMPARE(order, QStringList({"01/02/2023", "31/12/2023", "02/01/2024", "15/01/2024"}));
    }
};

// The two child modes are recognised by their first argument and by the number of arguments; any
// other call falls through to the test framework, which reads the arguments itself.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--hold") {
        QCoreApplication app(argc, argv);
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    }
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--record") {
        QCoreApplication app(argc, argv);
        // The path is the last of the fixed arguments, after the count. A fifth entry, whatever it
        // says, selects the shared recording.
        return recordRows(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]), argc == 5);
    }
    // Has to exist before the slots run: they ask it for this program's path and number, and the
    // queue tests need its event loop.
    QCoreApplication app(argc, argv);
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_database.moc"
