// RecordingWatcher on real SQLite files: a connection that watches what a
// recorder's connection (shared, as movira-recorder opens it) stores hands on
// every new row once and in order, the combined table and the journal's
// events too, catches up on a burst larger than one look, and never makes its
// thread wait while the recorder's commit waits for another reader.
#include "acquisition/recording_watcher.h"
#include "storage/database.h"
#include "storage/event_journal.h"
#include "storage/held_row_queue.h"
#include "support/test_paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

struct Handed {
    int n;
    StoredReading row;
};

} // namespace

class TestRecordingWatcher : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<TDatabase> m_recorder;
    std::unique_ptr<TDatabase> m_view;

    void store(int n, const QString& hora, const QString& value) {
        QSqlQuery insert = m_recorder->prepare(
            QStringLiteral("INSERT INTO Instrumento%1 (Fecha, Hora, Valor_medido) VALUES (?, ?, ?)")
                .arg(n));
        m_recorder->heldRows()->store(insert, {QStringLiteral("2024-01-05"), hora, value});
    }

private Q_SLOTS:
    void init() {
        m_path = m_dir.filePath(QStringLiteral("linea.mdb"));
        QFile::remove(m_path);
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), m_path));
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_recorder = std::make_unique<TDatabase>();
        m_recorder->open(m_path, TDatabase::Access::Record);
        m_view = std::make_unique<TDatabase>();
        m_view->open(m_path); // the window's open finds the recorder's lock
        QVERIFY(m_view->isWatching());
    }
    void cleanup() {
        m_view.reset();
        m_recorder.reset();
    }

    void handsOnEveryNewRowOnceInOrder() {
        store(1, QStringLiteral("10:00:00"), QStringLiteral("1.0")); // before: not handed on
        RecordingWatcher watcher(*m_view);
        std::vector<Handed> handed;
        int combined = 0;
        QStringList events;
        connect(&watcher, &RecordingWatcher::recorded, this,
                [&](int n, const StoredReading& row) { handed.push_back({n, row}); });
        connect(&watcher, &RecordingWatcher::combinedRecorded, this, [&] { ++combined; });
        connect(&watcher, &RecordingWatcher::eventAppended, this,
                [&](const StoredEvent& e) { events << e.text; });
        watcher.start();
        store(1, QStringLiteral("10:00:01"), QStringLiteral("1.1"));
        store(2, QStringLiteral("10:00:01"), QStringLiteral("2.1"));
        store(1, QStringLiteral("10:00:02"), QStringLiteral("1.2"));
        m_recorder->exec(QStringLiteral("INSERT INTO Combinada (Fecha, Hora) VALUES ('2024-01-05', "
                                        "'10:00:02')"));
        EventJournal journal(*m_recorder);
        journal.append({QDateTime::currentDateTime(), EventKind::DatabaseOpened, 0, 0,
                        QStringLiteral("abierta"), {}, {}});
        QVERIFY(journal.flush());
        QTRY_VERIFY_WITH_TIMEOUT(handed.size() == 3 && combined == 1 && events.size() == 1, 1000);
        // In order within each table (each window follows its own table).
        QStringList one, two;
        for (const Handed& h : handed)
            (h.n == 1 ? one : two) << h.row.Date + QLatin1Char(' ') + h.row.Time + QLatin1Char(' ') + h.row.VM;
        QCOMPARE(one, QStringList({"05/01/2024 10:00:01 1.1", "05/01/2024 10:00:02 1.2"}));
        QCOMPARE(two, QStringList({"05/01/2024 10:00:01 2.1"}));
        QCOMPARE(events, QStringList{QStringLiteral("abierta")});
        // Nothing new: the looks hand on nothing more.
        QTest::qWait(3 * RecordingWatcher::IntervalMs);
        QCOMPARE(handed.size(), std::size_t(3));
        QCOMPARE(combined, 1);

        // A burst larger than one look is handed on in order over a few.
        const int burst = RecordingWatcher::MaxRowsPerLook * 2 + 10;
        m_recorder->exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < burst; ++i)
            m_recorder->exec(QStringLiteral("INSERT INTO Instrumento3 (Fecha, Hora, Valor_medido) "
                                            "VALUES ('2024-01-05', '11:00:00', ?)"),
                             {QString::number(i)});
        m_recorder->exec(QStringLiteral("COMMIT"));
        QTRY_VERIFY_WITH_TIMEOUT(handed.size() == std::size_t(3 + burst), 3000);
        for (int i = 0; i < burst; ++i)
            QCOMPARE(handed[std::size_t(3 + i)].row.VM, QString::number(i));
    }

    // While another reader holds the file and the recorder's commit waits for
    // it, a look finds the file busy and gives up at once: the thread goes on
    // (no gap in its event loop near the view's own busy timeout), and the
    // row is handed on once the reader lets go.
    void aLookNeverWaitsForABusyFile() {
        RecordingWatcher watcher(*m_view);
        std::vector<Handed> handed;
        connect(&watcher, &RecordingWatcher::recorded, this,
                [&](int n, const StoredReading& row) { handed.push_back({n, row}); });
        watcher.start();
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "lector");
            reader.setDatabaseName(m_path);
            QVERIFY(reader.open());
            QSqlQuery hold(reader);
            QVERIFY(hold.exec(QStringLiteral("BEGIN")));
            QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM Instrumento1")) && hold.next());
            store(1, QStringLiteral("12:00:00"), QStringLiteral("7.0"));
            QCOMPARE(m_recorder->heldRows()->waiting(), 1);
            qint64 longestGap = 0;
            QElapsedTimer gap;
            gap.start();
            QTimer beat;
            connect(&beat, &QTimer::timeout, this, [&] {
                longestGap = std::max(longestGap, gap.restart());
            });
            beat.start(10);
            QTest::qWait(6 * RecordingWatcher::IntervalMs);
            beat.stop();
            QVERIFY2(longestGap < 150, qPrintable(QString::number(longestGap)));
            QVERIFY(handed.empty());
            hold.finish();
            QVERIFY(hold.exec(QStringLiteral("COMMIT")));
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("lector"));
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), std::size_t(1), 1000);
        QCOMPARE(handed[0].row.VM, QStringLiteral("7.0"));
    }
};

QTEST_GUILESS_MAIN(TestRecordingWatcher)
#include "test_recording_watcher.moc"
