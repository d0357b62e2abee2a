// movira-cli params against movira-sim: the JSON of a read, the words of a
// write, and the exit statuses (0 done, 1 the line failed, 2 bad arguments
// with nothing written).

#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs movira-cli params as a child process against a simulated line, and checks both what the
// tool printed and what reached the simulator. One simulator and one Movira.ini, prepared in
// initTestCase, serve every test; home() gives the options that lead the tool to that folder. The
// write tests note the length of the simulator's request log before a run and look only at the
// requests after it. init lifts the fault on address 3 before each test, so one test's silent
// register does not reach the next.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

Run runCli(const QStringList& args) {
    QProcess p;
    p.start(binPath(QStringLiteral("movira-cli")), QStringList{"params"} + args);
    Run r;
    if (!p.waitForFinished(30000)) return r;
    // The exit code means nothing after a crash, so a crash is turned into -1 and cannot match an
    // expected status.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Output that is not JSON gives an empty object, whose missing keys read as 0 or as empty text
    // in the comparisons.
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestCliParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void readPrintsTheEnabledParameters();
    void writeScalesAndOrders();
    void writeToASilentRegisterExitsOne();
    void readFromASilentInstrumentExitsOne();
    void badArgumentsWriteNothing_data();
    void badArgumentsWriteNothing();

private:
    // The short time-out keeps the tests with a silent register or instrument quick.
    QStringList home() const { return {"--home", m_home.path(), "--timeout", "100"}; }
    QTemporaryDir m_home;
    SimProcess m_sim;
};

void TestCliParams::initTestCase() {
    // Each --set is address:register=value. At address 3, 16440 and 16441 hold the decimals of the
    // two groups, so 255 in register 4 reads as 25.5 and -1234 in register 6 as -12.34. Address 4
    // exists but does not answer.
    QVERIFY2(m_sim.start({"--frozen", "--address", "3", "--address", "4", "--set", "3:16440=1",
                          "--set", "3:16441=2", "--set", "3:4=255", "--set", "3:6=-1234", "--set",
                          "3:244=2", "--fault", "4:silent"}),
             qPrintable(m_sim.error()));
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("MVdatos")));
    QFile ini(m_home.filePath(QStringLiteral("MVdatos/Movira.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Instrument 1 at address 3 with SP1, SP2, IN1 and ST1 enabled; group 2 has
    // its decimals in register 16441. Instrument 2 is silent.
    QByteArray text = "[Puertos]\nPuerto=" + m_sim.devicePath().toUtf8() +
                      "\n[General]\ncantidad de aparatos=3\n[Instrumento1]\nID=3\nSensor2=16441\n"
                      "SP1NAME=Consigna\n";
    // Only the parameters to be switched off are written; the four that stay enabled rely on the
    // defaults for keys the file lacks.
    for (const char* off :
         {"CheckAL1b", "CheckAL2b", "CheckRS1", "CheckRS2", "CheckIN2", "CheckDR1", "CheckDR2",
          "CheckAB1", "CheckAB2", "CheckABA1", "CheckABA2", "CheckST2"})
        text += QByteArray(off) + "=0\n";
    text += "[Instrumento2]\nID=4\n";
    // The file is closed, and so fully written, when ini goes out of scope, before a test starts
    // the tool.
    ini.write(text);
}

void TestCliParams::init() {
    // Address 4 is left alone: its silence is set at start and the silent instrument test needs
    // it.
    QVERIFY(m_sim.control(QStringLiteral("fault 3 none")));
}

void TestCliParams::readPrintsTheEnabledParameters() {
    const Run r = runCli(QStringList{"read", "--instrument", "1"} + home());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.json["address"].toInt(), 3);
    const QJsonArray list = r.json["parameters"].toArray();
    QStringList names, texts;
    for (const auto& v : list) {
        names << v.toObject()["name"].toString();
        texts << v.toObject()["text"].toString();
    }
    // Checked before the single entries, so a missing parameter is reported here and list[0] is
    // known to exist.
    QCOMPARE(names, (QStringList{"SP1", "SP2", "IN1", "ST1"}));
    QCOMPARE(texts.value(0), QStringLiteral("25.5"));   // group 1: one decimal
    QCOMPARE(texts.value(1), QStringLiteral("-12.34")); // group 2: two decimals
    QCOMPARE(texts.value(3), QStringLiteral("AUT"));
    // raw is the register's integer before the decimals are applied: 255 here, 25.5 in text.
    QCOMPARE(list[0].toObject()["raw"].toInt(), 255);
    QCOMPARE(list[0].toObject()["register"].toInt(), 4);
    QCOMPARE(list[0].toObject()["caption"].toString(), QStringLiteral("Consigna"));
}

void TestCliParams::writeScalesAndOrders() {
    // The log also holds the requests of earlier tests, so only those after this position belong
    // to this run.
    const qsizetype before = m_sim.requests().size();
    const Run r = runCli(QStringList{"write", "--instrument", "1"} + home() +
                         QStringList{"ST1=ON", "IN1=3000", "SP2=2.10", "SP1=25.5"});
    QCOMPARE(r.exitCode, 0);
    QList<int> regs, words, functions;
    const auto reqs = m_sim.requests().mid(before);
    for (const auto& q : reqs) {
        // The writes go out as functions 5 and 6; whatever else the tool asks, such as reads, is
        // passed over.
        if (q.function != 5 && q.function != 6) continue;
        regs << q.reg;
        words << q.value;
        functions << q.function;
    }
    // The write order, whatever the order on the command line.
    QCOMPARE(regs, (QList<int>{4, 6, 180, 244}));
    // With one decimal 25.5 is sent as 255, with two 2.10 is sent as 210, IN1 goes unscaled as
    // 3000, and ON is sent as 1.
    QCOMPARE(words, (QList<int>{255, 210, 3000, 1}));
    // ST1, written last, is the one that uses function 5.
    QCOMPARE(functions, (QList<int>{6, 6, 6, 5}));
    QCOMPARE(r.json["written"].toArray().size(), 4);
}

void TestCliParams::writeToASilentRegisterExitsOne() {
    // Only register 6 is silent. SP1, in register 4, comes first in the write order and still
    // answers, so the failure must be told of SP2.
    QVERIFY(m_sim.control(QStringLiteral("fault 3 silent,reg=6")));
    const Run r =
        runCli(QStringList{"write", "--instrument", "1"} + home() + QStringList{"SP1=1", "SP2=2"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("al escribir SP2 (registro 6)")), qPrintable(r.err));
}

void TestCliParams::readFromASilentInstrumentExitsOne() {
    const Run r = runCli(QStringList{"read", "--instrument", "2"} + home());
    QCOMPARE(r.exitCode, 1);
    // SP1 is the first parameter in the read order, so it is the one a silent instrument fails on.
    QVERIFY2(r.err.contains(QStringLiteral("SP1")), qPrintable(r.err));
}

void TestCliParams::badArgumentsWriteNothing_data() {
    QTest::addColumn<QStringList>("args");
    // A piece of the error text peculiar to the case, so that a refusal for another reason does
    // not pass.
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << QStringList{"SP1=abc"} << "no es un número";
    QTest::newRow("empty") << QStringList{"SP1="} << "no tiene valor";
    QTest::newRow("comma") << QStringList{"SP1=2,5"} << "coma";
    // SP1 has one decimal, so 5000 would be sent as 50000, more than a signed 16-bit register
    // holds.
    QTest::newRow("too large") << QStringList{"SP1=5000"} << "no cabe";
    QTest::newRow("too many decimals") << QStringList{"SP2=1.234"} << "más de 2 decimales";
    // SP1=1 is good by itself. It must still not be written, which shows that all the arguments
    // are checked before the first write.
    QTest::newRow("IN1 out of range") << QStringList{"SP1=1", "IN1=3001"} << "entre 0 y 3000";
    QTest::newRow("list") << QStringList{"ST1=MAYBE"} << "OFF, ON ni AUT";
    QTest::newRow("not enabled") << QStringList{"AL1=1"} << "no está habilitado";
    QTest::newRow("unknown name") << QStringList{"XX1=1"} << "nombre conocido";
    QTest::newRow("twice") << QStringList{"SP1=1", "SP1=2"} << "dos veces";
    QTest::newRow("nothing") << QStringList{} << "nada que escribir";
    QTest::newRow("no instrument configured")
        << QStringList{"--instrument", "5", "SP1=1"} << "no está configurado";
}

void TestCliParams::badArgumentsWriteNothing() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const qsizetype before = m_sim.requests().size();
    QStringList all{"write"};
    // Instrument 1 is the default; a row that names its own instrument must not get a second one.
    if (!args.contains(QStringLiteral("--instrument")))
        all << "--instrument"
            << "1";
    const Run r = runCli(all + home() + args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Reads are allowed here, since the limits of a value depend on decimals held in the
    // instrument; only writes are forbidden.
    for (const auto& q : m_sim.requests().mid(before))
        QVERIFY(q.function != 5 && q.function != 6);
}

QTEST_GUILESS_MAIN(TestCliParams)
#include "test_cli_params.moc"
