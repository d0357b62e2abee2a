// movira-cli poll: one poll with the program folder's settings, as JSON, and
// its exit status.
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs movira-cli poll as a child process against a simulated line and checks the JSON it prints,
// its error text and its exit status. The simulator is started once, with address 1 answering and
// address 2 silent, while each test writes Movira.ini anew with the port it needs, so the tests do
// not depend on their order. runCli gathers the result of one run. The expected statuses are 0 for
// a poll that was made, even if its reads failed, 1 for a port that does not open and 2 for bad
// arguments.
struct Run {
    // Kept when the tool does not finish within the time limit; no test expects -1.
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

Run runCli(const QStringList& args) {
    QProcess p;
    p.start(binPath(QStringLiteral("movira-cli")), QStringList{QStringLiteral("poll")} + args);
    Run r;
    if (!p.waitForFinished(30000)) return r;
    r.exitCode = p.exitCode();
    // Without valid JSON this is an empty object, which the test of the unopened port relies on.
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestCliPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pollPrintsReadingsAndCaptions();
    void portOptionOverridesTheFile();
    void failedReadsStillExitZero();
    void portThatCannotOpenExitsOne();
    void badArguments_data();
    void badArguments();

private:
    void writeIni(const QString& port, const QByteArray& extra = {});
    QTemporaryDir home;
    SimProcess sim;
};

void TestCliPoll::initTestCase() {
    // The values come back in pollPrintsReadingsAndCaptions: -1234 in register 4096 as -1.234, 7
    // in 252 as program 07, and 5 in 300 as time 0005. With --frozen they do not drift between the
    // start and the poll.
    QVERIFY2(
        sim.start({"--frozen", "--address", "1:programmer", "--address", "2", "--set",
                   "1:4096=-1234", "--set", "1:46001=11", "--set", "1:252=7", "--set", "1:300=5",
                   "--set", "1:4112=500", "--set", "1:4122=999", "--fault", "2:silent"}),
        qPrintable(sim.error()));
    QDir(home.path()).mkpath(QStringLiteral("MVdatos"));
}

void TestCliPoll::writeIni(const QString& port, const QByteArray& extra) {
    QFile ini(home.filePath(QStringLiteral("MVdatos/Movira.ini")));
    // Truncate drops the settings of the previous test, which may have named another port.
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A count of 3 goes with two instruments: badArguments expects number 3 to be refused as not
    // configured.
    ini.write("[Puertos]\nPuerto=" + port.toUtf8() +
              "\n[General]\ncantidad de aparatos=3\n"
              "[Instrumento1]\nTipo de instrumento=1\nID=1\nSensor=46001\n"
              "[Instrumento2]\nID=2\n" +
              extra);
}

void TestCliPoll::pollPrintsReadingsAndCaptions() {
    writeIni(sim.devicePath());
    const Run r = runCli({"--home", home.path(), "--instrument", "1"});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject& j = r.json;
    // The readings as stored, named after what they hold.
    QCOMPARE(j["valor_medido"].toString(), QStringLiteral("-1.234"));
    // The stored reading is the bare number; the same value under pantalla carries the caption,
    // Pot:50%.
    QCOMPARE(j["potencia"].toString(), QStringLiteral("50"));
    QCOMPARE(j["alarma_2"].toString(), QStringLiteral("391"));
    QCOMPARE(j["errores_consulta"].toInt(), 0);
    QCOMPARE(j["en_falla"].toBool(), false);
    // What the panel shows.
    const QJsonObject shown = j["pantalla"].toObject();
    QCOMPARE(shown["valor_medido"].toString(), QStringLiteral("-1.234"));
    QCOMPARE(shown["potencia"].toString(), QStringLiteral("Pot:50%"));
    QCOMPARE(shown["programa"].toString(), QStringLiteral("07"));
    // The panel pads with zeros: two digits for the program, four for the time.
    QCOMPARE(shown["tiempo"].toString(), QStringLiteral("0005"));
    // Every key, and no widget's name among them.
    QCOMPARE(j.keys(), (QStringList{"alarma_1", "alarma_2", "alarma_3", "alarma_4", "en_falla",
                                    "errores_consulta", "pantalla", "potencia", "set_point",
                                    "valor_medido"}));
    // QJsonObject gives its keys sorted, so the lists are alphabetical whatever the order in the
    // output. Comparing the whole list also catches a key that was added.
    QCOMPARE(shown.keys(), (QStringList{"alarma_1", "potencia", "programa", "segmento", "set_point",
                                        "tiempo", "valor_medido"}));
}

void TestCliPoll::portOptionOverridesTheFile() {
    // The file names a port that does not exist, so the poll can succeed only if --port wins over
    // it.
    writeIni(home.filePath(QStringLiteral("not-a-port")));
    const Run r = runCli({"--home", home.path(), "--instrument", "1", "--port", sim.devicePath()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json["valor_medido"].toString(), QStringLiteral("-1.234"));
}

void TestCliPoll::failedReadsStillExitZero() {
    // A controller: no program reads; its seven failures latch the fault.
    writeIni(sim.devicePath());
    // Address 2 does not answer, so each read waits out its time; 40 keeps the failing reads
    // short.
    const Run r = runCli({"--home", home.path(), "--instrument", "2", "--timeout", "40"});
    // A failed read is a result, told in the JSON by Err, the error count and en_falla, and not by
    // the exit status.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json["valor_medido"].toString(), QStringLiteral("Err"));
    QCOMPARE(r.json["potencia"].toString(), QStringLiteral("Err"));
    const QJsonObject shown = r.json["pantalla"].toObject();
    // The key must be present and hold null: a missing key would be undefined, for which isNull is
    // false.
    QVERIFY(shown["valor_medido"].isNull());
    QCOMPARE(shown["programa"].toString(), QStringLiteral("00"));
    QCOMPARE(r.json["errores_consulta"].toInt(), 7);
    QCOMPARE(r.json["en_falla"].toBool(), true);
}

void TestCliPoll::portThatCannotOpenExitsOne() {
    writeIni(home.filePath(QStringLiteral("not-a-port")));
    const Run r = runCli({"--home", home.path(), "--instrument", "1"});
    QCOMPARE(r.exitCode, 1);
    // No poll was made, so standard output has no readings and the reason goes to standard error.
    QVERIFY(r.json.isEmpty());
    QVERIFY(!r.err.isEmpty());
}

void TestCliPoll::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no instrument") << QStringList{};
    QTest::newRow("instrument 0") << QStringList{"--instrument", "0"};
    QTest::newRow("instrument 21") << QStringList{"--instrument", "21"};
    QTest::newRow("not a number") << QStringList{"--instrument", "uno"};
    // Written as a number like any other, but the file has sections for instruments 1 and 2 only.
    QTest::newRow("not configured") << QStringList{"--instrument", "3"};
    QTest::newRow("unknown option") << QStringList{"--instrument", "1", "--bogus"};
    QTest::newRow("bad time-out") << QStringList{"--instrument", "1", "--timeout", "-1"};
    QTest::newRow("stray argument") << QStringList{"--instrument", "1", "extra"};
}

void TestCliPoll::badArguments() {
    QFETCH(QStringList, args);
    // The port is a working one, so that the refusal can come only from the arguments; a port
    // failure would give 1.
    writeIni(sim.devicePath());
    const Run r = runCli(QStringList{"--home", home.path()} + args);
    QCOMPARE(r.exitCode, 2);
    // Every kind of bad argument must bring the usage line, whatever else the message says.
    QVERIFY2(r.err.contains(QStringLiteral("uso: movira-cli poll")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestCliPoll)
#include "test_cli_poll.moc"
