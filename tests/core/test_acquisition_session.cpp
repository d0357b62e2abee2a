// The acquisition session against movira-sim on a pseudo-terminal, recording
// into a real SQLite file made from the template: a whole run and a second
// one, a port that does not open, and a stop that lands in the middle of a scan.
#include "acquisition/acquisition_session.h"
#include "acquisition/instrument_commands.h"
#include "acquisition/port_names.h"
#include "acquisition/recorder.h"
#include "acquisition/serial_link.h"
#include "config/config_file.h"
#include "instruments/instrument_setup.h"
#include "storage/database.h"
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Instruments 1 and 2 (controllers) on movira-sim, each recording every
// second, and a session recording them into a fresh database.
struct Fixture {
    QTemporaryDir dir;
    SimProcess sim;
    InstrumentModel model;
    TMoviraComm link;
    TDatabase db;
    std::unique_ptr<TRecorder> recorder;
    std::unique_ptr<AcquisitionSession> session;
    QStringList texts;   // statusText, in order
    QList<int> readings; // instrument of every reading, in order

    bool start(const QStringList& simArgs, int instruments = 2) {
        if (!sim.start(QStringList{"--frozen", "--address", "1", "--address", "2", "--address", "3",
                                   "--set", "1:4096=-1234", "--set", "1:16440=1", "--set",
                                   "2:4096=250", "--set", "2:16440=0"} +
                       simArgs)) {
            qWarning() << sim.error();
            return false;
        }
        const QString path = dir.filePath(QStringLiteral("run.mdb"));
        QFile::copy(binPath(QStringLiteral("Modelo.mod")), path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db.open(path);
        model.Config.Puerto = sim.devicePath();
        model.Config.TiempoScan = 0;
        model.Config.Pedir_Partida = false;
        model.CantidadAparatos = static_cast<quint8>(instruments + 1);
        model.ActualizarMemoria();
        for (int n = 1; n <= instruments; ++n) {
            TarrayConfig& c = model.ArrayConfig[n];
            c.Habilitado = c.SalvarTabla = true;
            c.Barrido = 1;
            c.ID = static_cast<quint8>(n);
            prepareInstrument(model, n);
        }
        recorder = std::make_unique<TRecorder>(model, db);
        session = std::make_unique<AcquisitionSession>(model, link);
        session->setRecorder(recorder.get());
        QObject::connect(session.get(), &AcquisitionSession::statusText,
                         [this](const QString& t) { texts << t; });
        QObject::connect(session.get(), &AcquisitionSession::reading,
                         [this](const PanelReading& l) { readings << l.Instrument; });
        return true;
    }

    int rows(int n) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Instrumento%1").arg(n));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList values(int n) {
        QStringList result;
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT Valor_medido FROM Instrumento%1 ORDER BY Id").arg(n));
        while (q.next())
            result << q.value(0).toString();
        return result;
    }
};

} // namespace

class TestAcquisitionSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRunRecordsWhatTheInstrumentsServeAndAStopEndsIt() {
        Fixture f;
        QVERIFY(f.start({}));
        QSignalSpy started(f.session.get(), &AcquisitionSession::started);
        QSignalSpy stopped(f.session.get(), &AcquisitionSession::stopped);
        f.session->startClock();

        for (int run = 1; run <= 2; ++run) {
            const int before = f.rows(1);
            QVERIFY(f.session->start());
            QVERIFY(f.session->running());
            QVERIFY(f.model.EstadoPuerto.Open);
            QVERIFY(f.link.Visible());
            QCOMPARE(started.count(), run);
            QVERIFY(!f.session->start()); // a second start while running does nothing
            QTRY_VERIFY_WITH_TIMEOUT(f.rows(1) >= before + 2 && f.rows(2) >= before + 2, 15000);

            f.session->stop();
            QVERIFY(!f.session->running());
            QVERIFY(!f.model.EstadoPuerto.Open);
            QVERIFY(f.model.EstadoPuerto.Handle == InvalidPortHandle);
            QVERIFY(!f.link.Visible());
            QCOMPARE(stopped.count(), run);
            QCOMPARE(f.texts.last(), QStringLiteral("Sistema fuera de linea"));
            QVERIFY(f.texts.contains(QStringLiteral("Sistema en linea")));

            // Nothing reaches the line once the run has ended.
            const int requests = f.sim.requests().size();
            const int stored = f.rows(1);
            QTest::qWait(1500);
            QCOMPARE(f.sim.requests().size(), requests);
            QCOMPARE(f.rows(1), stored);
        }
        // What was stored is what the simulator serves, scaled by its decimals.
        for (const QString& v : f.values(1))
            QCOMPARE(v, QStringLiteral("-123.4"));
        for (const QString& v : f.values(2))
            QCOMPARE(v, QStringLiteral("250"));
    }

    void aPortThatDoesNotOpenIsReportedAndStopPutsAllBack() {
        Fixture f;
        QVERIFY(f.start({}));
        const QString missing = f.dir.filePath(QStringLiteral("no-such-tty"));
        f.model.Config.Puerto = missing;
        QSignalSpy failed(f.session.get(), &AcquisitionSession::portOpenFailed);
        QSignalSpy started(f.session.get(), &AcquisitionSession::started);

        QVERIFY(!f.session->start());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("No se pudo abrir el puerto de comunicaciones: ") + missing +
                     QStringLiteral(". Verifique que el puerto sea el correcto, o que no este "
                                    "siendo usado por otro programa"));
        QCOMPARE(started.count(), 0);
        QVERIFY(!f.model.EstadoPuerto.Open);

        f.session->stop();
        QVERIFY(!f.session->running());
        QVERIFY(f.readings.isEmpty());
        QCOMPARE(f.rows(1), 0);

        // The right port afterwards starts as usual.
        f.model.Config.Puerto = f.sim.devicePath();
        QVERIFY(f.session->start());
        QTRY_VERIFY_WITH_TIMEOUT(!f.readings.isEmpty(), 10000);
        f.session->stop();
    }

    // The session maps a configured COM name to its device through the
    // "Puertos" section of the folder its settings came from; the failure
    // text names the port as configured, not the device.
    void aComNameOpensTheDeviceItsProgramFolderMaps_data() {
        QTest::addColumn<QByteArray>("puertos"); // the section's lines; <sim> is the simulator
        QTest::addColumn<bool>("opens");
        QTest::newRow("mapped to the simulator") << QByteArray("COM3=<sim>\n") << true;
        QTest::newRow("mapped elsewhere") << QByteArray("COM3=/dev/movira-none\n") << false;
        QTest::newRow("another COM mapped") << QByteArray("COM2=<sim>\n") << false;
    }
    void aComNameOpensTheDeviceItsProgramFolderMaps() {
        QFETCH(QByteArray, puertos);
        QFETCH(bool, opens);
        Fixture f;
        QVERIFY(f.start({}));
        QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("MVdatos")));
        QFile ini(f.dir.filePath(QStringLiteral("MVdatos/Movira.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Puertos]\n" + puertos.replace("<sim>", f.sim.devicePath().toUtf8()));
        ini.close();
        f.model.RutaIni = iniPathFor(f.dir.path());
        f.model.Config.Puerto = QStringLiteral("COM3");
        QSignalSpy failed(f.session.get(), &AcquisitionSession::portOpenFailed);

        QCOMPARE(f.session->start(), opens);
        if (opens) {
            QTRY_VERIFY_WITH_TIMEOUT(f.readings.contains(1), 10000);
        } else {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.first().first().toString(),
                     portOpenFailureText(QStringLiteral("COM3")));
        }
        f.session->stop();
        QVERIFY(!f.model.EstadoPuerto.Open);
    }

    // Instrument 2 answers slowly, so a stop asked for while instrument 1's
    // reading arrives lands in the middle of the scan: the scan goes no
    // further and the port closes only after the worker has ended.
    void aStopInTheMiddleOfAScanPollsNoFurther() {
        Fixture f;
        QVERIFY(f.start({"--fault", "2:delay=40"}, 3));
        int stopAt = -1;
        QObject::connect(f.session.get(), &AcquisitionSession::reading, [&](const PanelReading& l) {
            if (l.Instrument != 1 || stopAt >= 0 || f.readings.size() < 4) return;
            stopAt = static_cast<int>(f.readings.size());
            QTimer::singleShot(0, f.session.get(), [&] { f.session->stop(); });
        });
        QVERIFY(f.session->start());
        QTRY_VERIFY_WITH_TIMEOUT(stopAt >= 0 && !f.session->running() && !f.session->stopping(),
                                 20000);
        // The stop was queued before the worker's next hand-over, so no poll
        // follows instrument 1's.
        QCOMPARE(f.readings.size(), stopAt);
        QVERIFY(!f.model.EstadoPuerto.Open);
        const int requests = f.sim.requests().size();
        QTest::qWait(1000);
        QCOMPARE(f.sim.requests().size(), requests);
    }

    // The reads run on the worker: a timer of this thread keeps firing on time
    // while a silent instrument costs a whole time-out per read.
    void theEventLoopKeepsItsTimeWhileASilentInstrumentIsPolled() {
        Fixture f;
        QVERIFY(f.start({"--fault", "2:silent"}));
        QVERIFY(f.session->start());
        QElapsedTimer clock;
        qint64 last = 0, worst = 0;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start();
        // Long enough for instrument 2's 14 failed reads (most of a second each).
        QTest::qWait(4000);
        timer.stop();
        f.session->stop();
        QVERIFY(f.readings.contains(2));
        QVERIFY2(worst < 300,
                 qPrintable(QStringLiteral("a timer tick came %1 ms late").arg(worst)));
    }

    // A set point written while a scan runs goes out between two polls: after
    // one poll's last read and before the next one's first.
    void aWriteQueuedDuringAScanGoesOutBetweenTwoPolls() {
        Fixture f;
        QVERIFY(f.start({}));
        QVERIFY(f.session->start());
        QTRY_VERIFY_WITH_TIMEOUT(f.readings.size() >= 2, 10000);
        const InstrumentTarget target = instrumentTarget(f.model, 1);
        const DecimalNumber value = *parseDecimalNumber(QStringLiteral("42.5"));
        auto result = std::make_shared<std::optional<SetPointResult>>();
        bool doneOnThisThread = false;
        f.session->submit(
            [target, value, result](TMoviraComm& link, TPortHandle h) {
                *result = writeSetPoint(link, h, target, value);
            },
            [&] { doneOnThisThread = QThread::currentThread() == qApp->thread(); });
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value() && doneOnThisThread, 10000);
        QCOMPARE(**result, SetPointResult::Written);
        QTest::qWait(500);
        f.session->stop();

        const QList<SimProcess::Request> reqs = f.sim.requests();
        qsizetype write = -1;
        for (qsizetype i = 0; i < reqs.size(); ++i)
            if (reqs[i].function == 6) write = i;
        QVERIFY(write >= 2 && write + 1 < reqs.size());
        QCOMPARE(reqs[write].address, 1);
        QCOMPARE(reqs[write].signedValue, 425); // 42.5 with one decimal
        QCOMPARE(reqs[write - 1].reg, 16440);   // the write's own read of the decimals
        const int before = reqs[write - 2].reg, after = reqs[write + 1].reg;
        QVERIFY2(before == f.model.Avanzadas1[1].Alarma4, qPrintable(QString::number(before)));
        QVERIFY2(after == f.model.Avanzadas1[1].VActual, qPrintable(QString::number(after)));
    }

    // The simulator ends (an adapter pulled) and comes back on the same path:
    // "Puerto desconectado", then polling again with no one touching anything;
    // nothing is stored for the gap.
    void aPortThatGoesAwayIsReopenedWhenItComesBack() {
        Fixture f;
        const QString path = f.dir.filePath(QStringLiteral("ttyMOVIRA"));
        QVERIFY(f.start({"--link", path}));
        f.model.Config.Puerto = path;
        QSignalSpy lost(f.session.get(), &AcquisitionSession::lineLost);
        QSignalSpy restored(f.session.get(), &AcquisitionSession::lineRestored);
        QVERIFY(f.session->start());
        QTRY_VERIFY_WITH_TIMEOUT(f.readings.size() >= 4, 10000);

        f.sim.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(f.texts.contains(QStringLiteral("Puerto desconectado")));
        QVERIFY(!f.model.EstadoPuerto.Open);
        const int readingsWhileGone = static_cast<int>(f.readings.size());
        QTest::qWait(1500);
        QCOMPARE(f.readings.size(), readingsWhileGone);
        QVERIFY(f.session->running());

        SimProcess again;
        QVERIFY2(again.start({"--frozen", "--address", "1", "--address", "2", "--set",
                              "1:4096=-1234", "--set", "1:16440=1", "--set", "2:4096=250", "--set",
                              "2:16440=0", "--link", path}),
                 qPrintable(again.error()));
        QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(f.readings.size() >= readingsWhileGone + 4, 10000);
        QVERIFY(f.model.EstadoPuerto.Open);
        QVERIFY(!f.model.Paneles[1].EnFalla && !f.model.Paneles[2].EnFalla);
        f.session->stop();
        for (const QString& v : f.values(1))
            QCOMPARE(v, QStringLiteral("-123.4"));
    }
};

QTEST_GUILESS_MAIN(TestAcquisitionSession)
#include "test_acquisition_session.moc"
