// movira-recorder shares the file it records into with readers: sqlite3,
// movira-cli and a python3 reader read it while it records, a reader that
// holds the file for ten seconds costs no row (every second stored, in order,
// none twice), and a second writer is refused at once with a clear message.
// Real programs throughout: the recorder against movira-sim on a
// pseudo-terminal, the readers as separate processes.
#include "storage/database.h"
#include "support/recorder_process.h"
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

namespace {

// Runs program with args to its end; its standard output, or a null text
// when it failed.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return {};
    if (exitCode) *exitCode = p.exitCode();
    if (p.exitCode() != 0) qWarning().noquote() << program << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QJsonObject status(const QString& home) {
    const QString out =
        run(binPath(QStringLiteral("movira-cli")), {QStringLiteral("status"), QStringLiteral("--home"), home});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// Instrument n's rows in key order: when each was read.
QList<QDateTime> storedTimes(const QString& path, int n) {
    TDatabase db;
    db.open(path, TDatabase::Access::Read);
    QList<QDateTime> times;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT Fecha, Hora FROM Instrumento%1 ORDER BY Id").arg(n));
    while (q.next())
        times << QDateTime::fromString(q.value(0).toString() + QLatin1Char(' ') +
                                           q.value(1).toString(),
                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return times;
}

// A python3 reader that opens a read transaction, says so, keeps it
// holdSeconds and ends it.
const char* const HoldingReader = "import sqlite3, sys, time\n"
                                  "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                  "c.execute('BEGIN')\n"
                                  "c.execute('SELECT count(*) FROM Instrumento1').fetchone()\n"
                                  "print('holding', flush=True)\n"
                                  "time.sleep(float(sys.argv[2]))\n"
                                  "c.execute('COMMIT')\n";

} // namespace

class TestRecorderReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readersReadWhileItRecordsAndAHeldFileCostsNoRow() {
        const bool havePython = !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
        const bool haveSqlite = !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
        if (!havePython || !haveSqlite) QSKIP("python3 and sqlite3 are needed (scripts/install-deps.sh)");
        LiveRecording live;
        const QString failed = live.start();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        auto& [sim, folder, recorder] = live;
        QTest::qWait(2500);

        // The sqlite3 shell and movira-cli read the file while it records.
        int code = -1;
        const QString count = run(QStringLiteral("sqlite3"),
                                  {folder.database, QStringLiteral("SELECT COUNT(*) FROM INSTRUMENTO1")},
                                  &code);
        QCOMPARE(code, 0);
        QVERIFY2(count.trimmed().toInt() >= 2, qPrintable(count));
        const QString csv = run(binPath(QStringLiteral("movira-cli")),
                                {QStringLiteral("export"), QStringLiteral("--database"), folder.database,
                                 QStringLiteral("--table"), QStringLiteral("Instrumento1")},
                                &code);
        QCOMPARE(code, 0);
        QVERIFY2(csv.count(QStringLiteral("-123.4")) >= 2, qPrintable(csv));

        // A reader holds a read transaction for ten seconds.
        QProcess reader;
        reader.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(HoldingReader),
                                                 folder.database, QStringLiteral("10")});
        QVERIFY(reader.waitForReadyRead(10000));
        const QDateTime holdStart = QDateTime::currentDateTime();
        QVERIFY(recorder.waitForLine(QStringLiteral("las filas esperan"), 5000));
        const QJsonObject waiting = status(folder.home())[QStringLiteral("readerWait")].toObject();
        QVERIFY2(waiting[QStringLiteral("rows")].toInt() > 0, qPrintable(QJsonDocument(waiting).toJson()));
        QVERIFY(!waiting[QStringLiteral("since")].toString().isEmpty());
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        const QDateTime holdEnd = QDateTime::currentDateTime();
        QVERIFY(recorder.waitForLine(QStringLiteral("filas que esperaban se grabaron en orden"), 3000));
        QTest::qWait(1500);
        QCOMPARE(status(folder.home())[QStringLiteral("readerWait")][QStringLiteral("rows")].toInt(), 0);
        QVERIFY(recorder.stop());

        // Every row the recorder counted is in the file, once, in order,
        // one a second, the held ones too.
        const QRegularExpressionMatch stopped =
            QRegularExpression(QStringLiteral("Detenido: \\d+ filas grabadas \\(1: (\\d+), 2: (\\d+)\\)"))
                .match(recorder.log());
        QVERIFY2(stopped.hasMatch(), qPrintable(recorder.log()));
        for (int n = 1; n <= 2; ++n) {
            const QList<QDateTime> times = storedTimes(folder.database, n);
            QCOMPARE(times.size(), stopped.captured(n).toInt());
            int duringHold = 0;
            for (qsizetype i = 1; i < times.size(); ++i) {
                const qint64 gap = times[i - 1].secsTo(times[i]);
                // A reading's stamp is its poll's second: one poll may land
                // on either side of a second's edge, so 1 or 2 apart.
                QVERIFY2(gap >= 1 && gap <= 2, qPrintable(QStringLiteral("instrument %1: %2 to %3")
                                                              .arg(n)
                                                              .arg(times[i - 1].toString(), times[i].toString())));
                if (times[i] > holdStart.addSecs(1) && times[i] < holdEnd.addSecs(-1)) ++duringHold;
            }
            QVERIFY2(duringHold >= 6, qPrintable(QString::number(duringHold)));
        }
    }

    void aSecondWriterIsRefusedAtOnce_data() {
        QTest::addColumn<bool>("recorderHolds");
        QTest::newRow("a recorder records into the file") << true;
        QTest::newRow("the window has the file open as its own") << false;
    }
    void aSecondWriterIsRefusedAtOnce() {
        QFETCH(bool, recorderHolds);
        SimProcess sim;
        QVERIFY2(sim.start({"--frozen", "--address", "1", "--address", "2"}), qPrintable(sim.error()));
        RecordingFolder folder;
        folder.writeIni(sim.devicePath());
        RecorderProcess first;
        TDatabase window;
        qint64 holder = QCoreApplication::applicationPid();
        if (recorderHolds) {
            first.start(folder.args());
            QVERIFY(first.waitForLine(QStringLiteral("En marcha")));
            holder = first.process().processId();
        } else {
            window.open(folder.database);
        }
        // Another program folder (its own status socket), the same file.
        RecordingFolder other;
        other.writeIni(sim.devicePath());
        RecorderProcess second;
        QElapsedTimer timer;
        timer.start();
        second.start({QStringLiteral("--home"), other.home(), QStringLiteral("--database"), folder.database});
        QVERIFY(second.process().waitForFinished(10000));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(second.process().exitCode(), 1);
        const QString expected = QStringLiteral("La base de datos %1 está en uso por otro programa (la "
                                                "graba %2, proceso %3)")
                                     .arg(folder.database,
                                          recorderHolds ? QStringLiteral("movira-recorder")
                                                        : QStringLiteral("test_recorder_readers"))
                                     .arg(holder);
        QVERIFY2(second.log().contains(expected), qPrintable(second.log()));
        if (recorderHolds) QVERIFY(first.stop());
    }
};

QTEST_GUILESS_MAIN(TestRecorderReaders)
#include "test_recorder_readers.moc"
