// The recorder on a real SQLite file made from the template: the recording
// schedule driven second by second as the main window's timer drives it, the
// polls played as the acquisition cycle plays them, and the rows read back.
// Persistent faults (a dropped table, a table that refuses rows, a read-only
// connection, a full disk as a page limit and as a small tmpfs) fail only
// their own rows, clear by themselves and keep no memory.
#include "acquisition/acquisition_session.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "storage/database.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <map>

#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOVIRA_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MOVIRA_TEST_ASAN 1
#endif
#ifdef MOVIRA_TEST_ASAN
// The sanitizer's own count of the bytes in use (its allocator replaces malloc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

struct Row {
    QString date, time;
    QStringList values;
    QVariant batch;
};

// Set by main(): this process has mount points of its own, so a tmpfs it
// mounts is seen by nobody else and goes away with it, even after a crash.
bool g_privateMounts = false;

// Bytes the program holds on the heap now.
qint64 heapInUse() {
#ifdef MOVIRA_TEST_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

// What keeps instrument rows from being stored, and how it is put right.
enum class Fault {
    DroppedTable,   // Instrumento1 dropped; re-created from the template's schema
    RefusingTable,  // a trigger refuses Instrumento1's rows; dropped again
    ReadOnly,       // the connection may not write; allowed again
    FullPageLimit,  // the file may not grow (max_page_count); raised again
    FullFileSystem, // the file's tmpfs is full; a ballast file removed
};

// The statements of the template's schema that make instrument 1's table.
QStringList instrumentOneSchema() {
    QFile file(sourcePath(QStringLiteral("schema/modelo.sql")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QStringLiteral("--"))) text += line + QLatin1Char('\n');
    }
    QStringList statements;
    static const QRegularExpression table(QStringLiteral("\\bINSTRUMENTO1\\b"));
    for (const QString& statement : text.split(QLatin1Char(';'))) {
        if (statement.contains(table)) statements << statement.trimmed();
    }
    return statements;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestRecorder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TDatabase> m_db;
    std::unique_ptr<InstrumentModel> m_model;
    std::unique_ptr<TRecorder> m_rec;
    std::unique_ptr<TMoviraComm> m_link;
    std::unique_ptr<AcquisitionSession> m_session;
    QTime m_clock;
    QString m_date;
    int m_reading = 0;
    StoredReading m_lastPoll; // the texts of the last poll played
    QString m_mounted; // a tmpfs this test mounted, unmounted at cleanup

    InstrumentModel& m() { return *m_model; }

    // Three recording, enabled instruments; acquisition stopped.
    void prepare(bool synchronised, int syncSeconds = 3) {
        m().CantidadAparatos = 4;
        m().ActualizarMemoria();
        m().Config.Sincronismo = synchronised;
        m().Config.TiempoSinc = syncSeconds;
        for (int n = 1; n <= 3; ++n) {
            m().ArrayConfig[n].Habilitado = true;
            m().ArrayConfig[n].SalvarTabla = true;
            m().Paneles[n].Habilitado = true;
        }
    }

    // A start's reset of the run state, after a schedule tick while stopped;
    // the line itself is not needed here.
    void start() {
        m_session->tick(); // stopped: Grabar := SalvarTabla
        m_session->prepareRun();
        m().Adquiriendo = true;
    }

    void stop() { m().Adquiriendo = false; }

    // One poll of instrument N as the cycle runs it: the worker stamps the
    // time, the poll sets the readings and, when due, records.
    void poll(int n) {
        if (!m().Paneles[n].Habilitado || m().Paneles[n].EnFalla) return;
        m_clock = m_clock.addSecs(1);
        if (m_clock == QTime(0, 0)) m_date = QStringLiteral("01/01/2024");
        ++m_reading;
        m_lastPoll = StoredReading{m_date,
                                   m_clock.toString(TimeFormat),
                                   QStringLiteral("%1.%2").arg(m_reading).arg(n),
                                   QStringLiteral("SP%1").arg(m_reading),
                                   QString::number(n * 10),
                                   QString::number(n),
                                   QStringLiteral("100"),
                                   QStringLiteral("391"),
                                   QStringLiteral("0")};
        m_session->recordIfDue(n, m_lastPoll);
    }

    void scan() {
        for (int n = 1; n <= 3; ++n)
            poll(n);
    }

    // The timer's second: the schedule, then (in these tests) one scan.
    void timerSecond() {
        m_rec->recordingSchedule();
        scan();
    }

    // Ticks until a synchronised step begins, then scans it.
    void nextStep() {
        for (int i = 0; i < 100 && !m().InicioRonda; ++i)
            m_rec->recordingSchedule();
        QVERIFY(m().InicioRonda);
        scan();
    }

    QList<Row> instrumentRows(int n) {
        QList<Row> result;
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT Fecha, Hora, Valor_medido, Set_point, "
                                                "Potencia, Alarma_1, Alarma_2, Alarma_3, Alarma_4, "
                                                "Partida FROM Instrumento%1 ORDER BY Id")
                                     .arg(n));
        while (q.next()) {
            Row f{q.value(0).toString(), q.value(1).toString(), {}, q.value(9)};
            for (int c = 2; c <= 8; ++c)
                f.values << q.value(c).toString();
            result << f;
        }
        return result;
    }

    // Combined rows: date, time, and the 21 value cells of instruments 1..3
    // (NULL shown as "<null>").
    QList<Row> combinedRows() {
        QList<Row> result;
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT * FROM Combinada ORDER BY Id"));
        while (q.next()) {
            Row f{q.value(1).toString(), q.value(2).toString(), {}, {}};
            for (int c = 3; c < 3 + 3 * 7; ++c)
                f.values << (q.value(c).isNull() ? QStringLiteral("<null>")
                                                 : q.value(c).toString());
            result << f;
        }
        return result;
    }

    int rowCount(const QString& table) {
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Rows of instrument N's table; 0 while the table is gone.
    int storedRows(int n) {
        try {
            return rowCount(TDatabase::instrumentTable(n));
        } catch (const TDatabaseError&) {
            return 0;
        }
    }

    // One second as the acquisition cycle runs it: the schedule, then a scan
    // in which a failed record is reported and the scan goes on with the
    // next instrument. The error texts by instrument.
    std::map<int, QString> reportingSecond() {
        m_rec->recordingSchedule();
        std::map<int, QString> errors;
        for (int n = 1; n <= 3; ++n) {
            try {
                poll(n);
            } catch (const TDatabaseError& e) {
                errors[n] = e.text();
            }
        }
        return errors;
    }

    // Inserts rows, smaller than any the recorder stores, straight into the
    // table until the database refuses one: the table's next row then needs
    // space the file cannot get.
    void fillUntilRefused(const QString& table) {
        for (int i = 0; i < 5000; ++i) {
            try {
                m_db->exec(QStringLiteral("INSERT INTO %1 (Fecha, Hora, Valor_medido) VALUES "
                                          "('', '', ?)")
                               .arg(table),
                           {QString()});
            } catch (const TDatabaseError&) {
                return;
            }
        }
        QFAIL("the database never became full");
    }

    // Moves the test's database onto a tmpfs of its own, small enough to fill.
    bool moveDatabaseToTmpfs() {
        if (!g_privateMounts) return false;
        const QString mountPoint = m_dir.filePath(QStringLiteral("pequeno"));
        QDir().mkpath(mountPoint);
        if (mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=1m") != 0)
            return false;
        m_mounted = mountPoint;
        const QString path = QDir(mountPoint).filePath(QStringLiteral("rec.mdb"));
        if (!QFile::copy(binPath(QStringLiteral("Modelo.mod")), path)) return false;
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_db->open(path);
        return true;
    }

    // Fills the tmpfs with a ballast file until no byte more fits.
    void fillFileSystem() {
        QFile ballast(QDir(m_mounted).filePath(QStringLiteral("lastre")));
        QVERIFY(ballast.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'b');
        while (ballast.write(block) == block.size() && ballast.flush()) {
        }
        // Whatever is left below one block.
        while (ballast.write("b", 1) == 1 && ballast.flush()) {
        }
    }

    void inject(Fault fault) {
        switch (fault) {
        case Fault::DroppedTable:
            m_db->exec(QStringLiteral("DROP TABLE INSTRUMENTO1"));
            break;
        case Fault::RefusingTable:
            m_db->exec(QStringLiteral("CREATE TRIGGER Protegida BEFORE INSERT ON INSTRUMENTO1 "
                                      "BEGIN SELECT RAISE(ABORT, 'tabla protegida'); END"));
            break;
        case Fault::ReadOnly:
            m_db->exec(QStringLiteral("PRAGMA query_only=ON"));
            break;
        case Fault::FullPageLimit: {
            QSqlQuery pages = m_db->exec(QStringLiteral("PRAGMA page_count"));
            QVERIFY(pages.next());
            const int count = pages.value(0).toInt();
            pages.finish();
            m_db->exec(QStringLiteral("PRAGMA max_page_count=%1").arg(count)).finish();
            for (int n = 1; n <= 3; ++n)
                fillUntilRefused(TDatabase::instrumentTable(n));
            break;
        }
        case Fault::FullFileSystem:
            fillFileSystem();
            for (int n = 1; n <= 3; ++n)
                fillUntilRefused(TDatabase::instrumentTable(n));
            break;
        }
    }

    void heal(Fault fault) {
        switch (fault) {
        case Fault::DroppedTable: {
            const QStringList schema = instrumentOneSchema();
            QCOMPARE(schema.size(), 2); // the table and its index
            for (const QString& statement : schema)
                m_db->exec(statement);
            break;
        }
        case Fault::RefusingTable:
            m_db->exec(QStringLiteral("DROP TRIGGER Protegida"));
            break;
        case Fault::ReadOnly:
            m_db->exec(QStringLiteral("PRAGMA query_only=OFF"));
            break;
        case Fault::FullPageLimit:
            m_db->exec(QStringLiteral("PRAGMA max_page_count=1073741823")).finish();
            break;
        case Fault::FullFileSystem:
            QVERIFY(QFile::remove(QDir(m_mounted).filePath(QStringLiteral("lastre"))));
            break;
        }
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("rec.mdb"));
        QFile::remove(path);
        QVERIFY(QFile::copy(binPath(QStringLiteral("Modelo.mod")), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_db = std::make_unique<TDatabase>();
        m_db->open(path);
        m_model = std::make_unique<InstrumentModel>();
        m_rec = std::make_unique<TRecorder>(*m_model, *m_db);
        m_link = std::make_unique<TMoviraComm>();
        m_session = std::make_unique<AcquisitionSession>(*m_model, *m_link);
        m_session->setRecorder(m_rec.get());
        m_clock = QTime(10, 0, 0);
        m_date = QStringLiteral("31/12/2023");
        m_reading = 0;
    }
    void cleanup() {
        m_session.reset();
        m_link.reset();
        m_rec.reset();
        m_model.reset();
        m_db.reset();
        if (!m_mounted.isEmpty()) {
            umount2(m_mounted.toLocal8Bit().constData(), MNT_DETACH);
            m_mounted.clear();
        }
    }

    void synchronisedStepsShareOneStampAndFeedTheCombinedRowOfTheStepBefore() {
        prepare(true);
        start();
        scan(); // step 1
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(rowCount(TDatabase::instrumentTable(n)), 1);
        QCOMPARE(rowCount(QStringLiteral("Combinada")), 0);

        for (int step = 2; step <= 4; ++step) {
            nextStep();
            QCOMPARE(rowCount(QStringLiteral("Combinada")), step - 1);
        }
        // Every step: one row per instrument, all with the stamp of the step's first poll.
        QList<QList<Row>> byInstrument{instrumentRows(1), instrumentRows(2), instrumentRows(3)};
        const QList<Row> comb = combinedRows();
        for (int step = 0; step < 4; ++step) {
            const Row& first = byInstrument[0][step];
            for (int n = 1; n < 3; ++n) {
                QCOMPARE(byInstrument[n][step].date, first.date);
                QCOMPARE(byInstrument[n][step].time, first.time);
            }
            if (step == 3) break; // the last step's combined row is written by the next step
            // The combined row of a step: its stamp and the instruments' stored values.
            QCOMPARE(comb[step].date, first.date);
            QCOMPARE(comb[step].time, first.time);
            QStringList expected;
            for (int n = 0; n < 3; ++n)
                expected << byInstrument[n][step].values;
            QCOMPARE(comb[step].values, expected);
        }
        // Steps carry distinct stamps, stored as ISO dates.
        QCOMPARE(byInstrument[0][0].date, QStringLiteral("2023-12-31"));
        QVERIFY(byInstrument[0][1].time != byInstrument[0][0].time);
        // Instruments beyond the configured ones stay untouched.
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"V_medido(Ins4)\" FROM Combinada"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
    }

    void aDisabledInstrumentLeavesEmptyCellsInItsStep() {
        prepare(true);
        start();
        scan();
        m().Paneles[2].Habilitado = false; // the worker skips it, the schedule leaves it out
        nextStep();
        m().Paneles[2].Habilitado = true;
        nextStep();
        const QList<Row> comb = combinedRows();
        QCOMPARE(comb.size(), 2);
        QCOMPARE(comb[1].values.mid(7, 7), QStringList(7, QString()));         // empty texts...
        QVERIFY(!comb[1].values.mid(7, 7).contains(QStringLiteral("<null>"))); // ...not NULL
        QCOMPARE(comb[1].values.mid(0, 7), instrumentRows(1)[1].values);
        QCOMPARE(comb[1].values.mid(14, 7), instrumentRows(3)[1].values);
        QCOMPARE(instrumentRows(2).size(), 2);
    }

    void aNewStepWaitsForThePendingRecords() {
        prepare(true, 2);
        start();
        scan();
        m().Paneles[1].Grabar = true; // a record of this step not yet stored
        for (int i = 0; i < 5; ++i) {
            m_rec->recordingSchedule();
            QVERIFY(m().GrabacionPendiente);
            QVERIFY(!m().InicioRonda);
        }
        poll(1);
        m_rec->recordingSchedule(); // the first second with nothing pending begins the step
        QVERIFY(!m().GrabacionPendiente);
        QVERIFY(m().InicioRonda);
        // A latched fault is not waited for: it is never polled.
        m().Paneles[2].EnFalla = true;
        m_rec->recordingSchedule();
        QVERIFY(m().GrabacionPendiente); // 1 and 3 are due
        scan();
        m_rec->recordingSchedule();
        QVERIFY(!m().GrabacionPendiente);
    }

    void unsynchronisedInstrumentsRecordOnTheirOwnIntervals() {
        prepare(false);
        const int intervals[] = {0, 2, 3, 5};
        for (int n = 1; n <= 3; ++n)
            m().ArrayConfig[n].Barrido = intervals[n];
        m().ArrayConfig[3].SalvarTabla = false;
        start();
        QVERIFY(!m().Paneles[3].Grabar);
        for (int s = 0; s < 30; ++s)
            timerSecond();
        for (int n = 1; n <= 2; ++n) {
            const QList<Row> rows = instrumentRows(n);
            QVERIFY(rows.size() >= 30 / intervals[n]);
            // After the first (possibly shorter) interval, every interval is Barrido seconds
            // of the timer; each scan takes three seconds of the test's clock.
            for (int i = 2; i < rows.size(); ++i) {
                const int d = QTime::fromString(rows[i - 1].time, TimeFormat)
                                  .secsTo(QTime::fromString(rows[i].time, TimeFormat));
                QCOMPARE(d, 3 * intervals[n]);
            }
        }
        // Each row has the stamp of its own poll.
        QVERIFY(instrumentRows(1)[0].time != instrumentRows(2)[0].time);
        QCOMPARE(instrumentRows(3).size(), 0);
        QCOMPARE(rowCount(QStringLiteral("Combinada")), 0);
        // Its counter ran while recording was off: switched on, it records at its next poll.
        m().ArrayConfig[3].SalvarTabla = true;
        timerSecond();
        QCOMPARE(instrumentRows(3).size(), 1);
    }

    void readingsAreStoredAsTheirTexts() {
        prepare(false);
        start();
        m_rec->ActualizarTabla(1, StoredReading{QStringLiteral("05/01/2024"),
                                                QStringLiteral("08:09:10"), QStringLiteral("Err"),
                                                QStringLiteral("N.I."), QStringLiteral(" oF "),
                                                QStringLiteral(" uF "), QStringLiteral("100"),
                                                QStringLiteral("-12.50"), QStringLiteral("0")});
        QSqlQuery q = m_db->exec(QStringLiteral(
            "SELECT Fecha, Hora, Valor_medido, Set_point, Potencia, Alarma_1, Alarma_2, Alarma_3, "
            "Alarma_4, typeof(Alarma_3), typeof(Fecha) FROM Instrumento1"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2024-01-05"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("08:09:10"));
        const QStringList expected{"Err", "N.I.", " oF ", " uF ", "100", "-12.50", "0"};
        for (int c = 0; c < 7; ++c)
            QCOMPARE(q.value(2 + c).toString(), expected[c]);
        QCOMPARE(q.value(9).toString(), QStringLiteral("text")); // "-12.50" keeps its zero
        QCOMPARE(q.value(10).toString(), QStringLiteral("text"));
    }

    void theBatchNameIsStoredOnlyWhenThereIsOne() {
        prepare(false);
        start();
        scan();
        m().Paneles[1].NombrePartida = QStringLiteral("Lote 'A-7'");
        m().Paneles[1].Grabar = true;
        m().Paneles[2].Grabar = true;
        scan();
        QVERIFY(instrumentRows(1)[0].batch.isNull());
        QCOMPARE(instrumentRows(1)[1].batch.toString(), QStringLiteral("Lote 'A-7'"));
        QVERIFY(instrumentRows(2)[1].batch.isNull());
    }

    void aStopLosesOnlyThePendingCombinedRow() {
        prepare(true);
        start();
        scan();
        nextStep();
        QCOMPARE(rowCount(QStringLiteral("Combinada")), 1);
        stop();
        m_rec->recordingSchedule();
        // Restart with instrument 3 not recording in the first step of the new run.
        m().ArrayConfig[3].SalvarTabla = false;
        start();
        scan();
        QCOMPARE(rowCount(QStringLiteral("Combinada")), 1); // the old run's last step is gone
        m().ArrayConfig[3].SalvarTabla = true;
        nextStep();
        const QList<Row> comb = combinedRows();
        QCOMPARE(comb.size(), 2);
        // The new run's first step: its own stamp, and no values of the old run.
        QCOMPARE(comb[1].time, instrumentRows(1)[2].time);
        QCOMPARE(comb[1].values.mid(0, 7), instrumentRows(1)[2].values);
        QCOMPARE(comb[1].values.mid(14, 7), QStringList(7, QString()));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(instrumentRows(n).size(), n == 3 ? 3 : 4);
    }

    void aFailedInstrumentRowIsRetriedAndOthersGoOn() {
        prepare(true);
        start();
        scan();
        m_db->exec(QStringLiteral("ALTER TABLE Instrumento2 RENAME TO Guardada2"));
        for (int i = 0; i < 100 && !m().InicioRonda; ++i)
            m_rec->recordingSchedule();
        poll(1);
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, poll(2));
        QVERIFY2(m().Paneles[2].Grabar, "the record stays due");
        poll(3); // acquisition goes on with the next instrument
        QCOMPARE(instrumentRows(1).size(), 2);
        QCOMPARE(instrumentRows(3).size(), 2);
        QCOMPARE(instrumentRows(3)[1].time, instrumentRows(1)[1].time);
        // The table is back: the due record is stored with the step's stamp.
        m_db->exec(QStringLiteral("ALTER TABLE Guardada2 RENAME TO Instrumento2"));
        poll(2);
        QCOMPARE(instrumentRows(2).size(), 2);
        QCOMPARE(instrumentRows(2)[1].time, instrumentRows(1)[1].time);
        QCOMPARE(rowCount(QStringLiteral("Combinada")), 1);
    }

    void aFailedCombinedRowKeepsTheInstrumentRowAndTheStep() {
        prepare(true);
        start();
        scan();
        m_db->exec(QStringLiteral("ALTER TABLE Combinada RENAME TO Guardada"));
        for (int i = 0; i < 100 && !m().InicioRonda; ++i)
            m_rec->recordingSchedule();
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, poll(1));
        QVERIFY2(!m().Paneles[1].Grabar, "a stored row is not stored twice");
        poll(2);
        poll(3);
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(instrumentRows(n).size(), 2);
            QCOMPARE(instrumentRows(n)[1].time, instrumentRows(1)[1].time);
        }
        m_db->exec(QStringLiteral("ALTER TABLE Guardada RENAME TO Combinada"));
        nextStep();
        const QList<Row> comb = combinedRows();
        QCOMPARE(comb.size(), 1);
        QCOMPARE(comb[0].time, instrumentRows(1)[1].time);
    }

    void aPersistentFaultFailsOnlyItsRowsAndClearsByItself_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("synchronised");
        QTest::addColumn<QList<int>>("failing"); // instruments whose rows fail
        QTest::addColumn<QString>("message");    // part of every failure's text
        const QList<int> one{1};
        const QList<int> all{1, 2, 3};
        QTest::newRow("table dropped") << Fault::DroppedTable << false << one
                                       << QStringLiteral("no tiene la tabla Instrumento1");
        QTest::newRow("table dropped, synchronised steps")
            << Fault::DroppedTable << true << one
            << QStringLiteral("no tiene la tabla Instrumento1");
        QTest::newRow("table refuses rows")
            << Fault::RefusingTable << false << one << QStringLiteral("tabla protegida");
        QTest::newRow("table refuses rows, synchronised steps")
            << Fault::RefusingTable << true << one << QStringLiteral("tabla protegida");
        QTest::newRow("connection read-only")
            << Fault::ReadOnly << false << all
            << QStringLiteral("es de solo lectura: no se pueden guardar registros");
        QTest::newRow("disk full: page limit")
            << Fault::FullPageLimit << false << all
            << QStringLiteral("No queda espacio para la base de datos: el disco está lleno");
        QTest::newRow("disk full: tmpfs")
            << Fault::FullFileSystem << false << all
            << QStringLiteral("No queda espacio para la base de datos: el disco está lleno");
    }
    void aPersistentFaultFailsOnlyItsRowsAndClearsByItself() {
        QFETCH(Fault, fault);
        QFETCH(bool, synchronised);
        QFETCH(QList<int>, failing);
        QFETCH(QString, message);
        if (fault == Fault::FullFileSystem && !moveDatabaseToTmpfs())
            QSKIP("this machine lets no test mount a tmpfs; the page limit stands in for it");
        prepare(synchronised, 1);
        for (int n = 1; n <= 3; ++n)
            m().ArrayConfig[n].Barrido = 1;
        start();
        for (int s = 0; s < 3; ++s)
            QCOMPARE(reportingSecond(), (std::map<int, QString>{}));

        inject(fault);
        int before[4] = {};
        for (int n = 1; n <= 3; ++n)
            before[n] = storedRows(n);
        const int seconds = 5;
        for (int s = 0; s < seconds; ++s) {
            const std::map<int, QString> errors = reportingSecond();
            for (int n = 1; n <= 3; ++n) {
                const auto found = errors.find(n);
                if (failing.contains(n)) {
                    QVERIFY2(found != errors.end(),
                             qPrintable(QStringLiteral("instrument %1").arg(n)));
                    QVERIFY2(found->second.contains(message), qPrintable(found->second));
                    QVERIFY2(m().Paneles[n].Grabar, "the record stays due");
                } else {
                    // The message is built before the check: never from end().
                    const QString unexpected = found == errors.end() ? QString() : found->second;
                    QVERIFY2(found == errors.end(), qPrintable(unexpected));
                }
            }
        }
        // The healthy instruments went on, one row a second; the failing ones stored nothing.
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(storedRows(n), before[n] + (failing.contains(n) ? 0 : seconds));

        // The cause goes away: the same connection and recorder record again.
        heal(fault);
        for (int s = 0; s < 2; ++s)
            QCOMPARE(reportingSecond(), (std::map<int, QString>{}));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(storedRows(n), before[n] + (failing.contains(n) ? 2 : seconds + 2));
        if (synchronised) {
            // The steps went on while instrument 1 failed, and its cells stay empty there.
            QSqlQuery q = m_db->exec(
                QStringLiteral("SELECT count(*), sum(\"V_medido(Ins1)\" = '') FROM Combinada"));
            QVERIFY(q.next());
            QVERIFY(q.value(0).toInt() >= 3 + seconds);
            QCOMPARE(q.value(1).toInt(), seconds);
        }
    }

    void failingRowsKeepNoMemory() {
        prepare(false);
        m().ArrayConfig[1].Barrido = 1;
        // Only instrument 1 records: thousands of its failures take no disk time.
        m().ArrayConfig[2].SalvarTabla = false;
        m().ArrayConfig[3].SalvarTabla = false;
        start();
        m_db->exec(QStringLiteral("DROP TABLE INSTRUMENTO1"));
        const auto failFor = [&](int seconds) {
            for (int s = 0; s < seconds; ++s) {
                if (reportingSecond().size() != 1) return false;
            }
            return true;
        };
        QVERIFY(failFor(200)); // caches and first-use allocations settle
        const qint64 settled = heapInUse();
        QVERIFY(failFor(3000));
        const qint64 grown = heapInUse() - settled;
        // A failure that kept as little as 16 bytes would show as 48 000 here.
        QVERIFY2(grown < 24 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
        // And the table back, the one due record is stored.
        heal(Fault::DroppedTable);
        QCOMPARE(reportingSecond(), (std::map<int, QString>{}));
        QCOMPARE(storedRows(1), 1);
    }

    void withoutADatabaseNothingIsStoredAndTheErrorIsThrown() {
        prepare(false);
        start();
        scan();
        m_db->close();
        m().Paneles[1].Grabar = true;
        QVERIFY_THROWS_EXCEPTION(TDatabaseError, poll(1));
        QVERIFY(m().Paneles[1].Grabar);
    }

    // Every stored row is handed on exactly as stored: the poll's texts, the
    // date as the user sees it, and in a synchronised step the step's stamp;
    // each combined row is announced once.
    void storedRowsAreHandedOnAsStored() {
        prepare(true);
        QList<int> stored;
        QList<StoredReading> rows;
        int combinedRows = 0;
        connect(m_rec.get(), &TRecorder::recorded, this, [&](int n, const StoredReading& r) {
            stored << n;
            rows << r;
            QCOMPARE(r.VM, m_lastPoll.VM);
            QCOMPARE(r.AL4, m_lastPoll.AL4);
            QCOMPARE(r.Date, QStringLiteral("31/12/2023")); // as the user sees it
        });
        connect(m_rec.get(), &TRecorder::combinedRecorded, this, [&] { ++combinedRows; });
        start();
        scan();
        QCOMPARE(stored, QList<int>({1, 2, 3}));
        QCOMPARE(combinedRows, 0); // the first step has no previous one
        // One stamp for the whole step: its first poll's.
        QCOMPARE(rows[1].Time, rows[0].Time);
        QCOMPARE(rows[2].Time, rows[0].Time);
        nextStep();
        QCOMPARE(stored, QList<int>({1, 2, 3, 1, 2, 3}));
        QCOMPARE(combinedRows, 1);
        QVERIFY(rows[3].Time != rows[0].Time);
        QCOMPARE(instrumentRows(2).last().time, rows[4].Time);
    }

    void theCombinedRowFollowsTheNumberOfInstruments() {
        prepare(true);
        start();
        scan();
        // A fourth instrument is added during the run.
        m().CantidadAparatos = 5;
        m().ActualizarMemoria();
        m().ArrayConfig[4].SalvarTabla = true;
        m().Paneles[4].Habilitado = true;
        nextStep();
        m().Paneles[4].Grabar = true;
        poll(4);
        nextStep();
        QSqlQuery q =
            m_db->exec(QStringLiteral("SELECT \"V_medido(Ins4)\" FROM Combinada ORDER BY Id"));
        QVERIFY(q.next());
        // Step 1 was written once four instruments existed: an empty cell, not NULL.
        QVERIFY(!q.value(0).isNull());
        QCOMPARE(q.value(0).toString(), QString());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), instrumentRows(4)[0].values[0]);
    }
};

int main(int argc, char** argv) {
    // Mount points of this process's own, before any thread exists: the
    // disk-full case mounts a small tmpfs that nobody else sees. Without the
    // right to do so (not root) that case is skipped.
    g_privateMounts = unshare(CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    TestRecorder test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_recorder.moc"
