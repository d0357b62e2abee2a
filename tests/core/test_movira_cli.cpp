// movira-cli read/write against movira-sim: printed values, exit codes and
// messages, and the frames that reach the line.

#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestMoviraCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void writeReachesInstrument();

private:
    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    Run run(QStringList args);

    SimProcess m_sim;
    QTemporaryDir m_home;
};

void TestMoviraCli::initTestCase() {
    QVERIFY2(m_sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3", "--set",
                          "1:4096=-1234", "--fault", "2:silent", "--fault", "3:badcrc"}),
             qPrintable(m_sim.error()));
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("MVdatos")));
    QFile ini(m_home.filePath(QStringLiteral("MVdatos/Movira.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Puertos]\nCOM4=" + m_sim.devicePath().toUtf8() + "\n");
}

TestMoviraCli::Run TestMoviraCli::run(QStringList args) {
    args.replaceInStrings(QStringLiteral("{dev}"), m_sim.devicePath());
    args.replaceInStrings(QStringLiteral("{home}"), m_home.path());
    QProcess p;
    p.start(binPath(QStringLiteral("movira-cli")), args);
    if (!p.waitForFinished(20000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestMoviraCli::exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // a fragment of stderr; empty: stderr must be empty
    const QStringList read{"read", "--port", "{dev}", "--address", "1", "--register", "4096"};
    QTest::newRow("read") << read << 0 << "-1234\n"
                          << "";
    QTest::newRow("read fn 1") << read + QStringList{"--function", "1"} << 0 << "-1234\n"
                               << "";
    QTest::newRow("read decimals")
        << QStringList{"read",       "--port", "{dev}",  "--address", "1",
                       "--register", "16440",  "--baud", "19200"}
        << 0 << "1\n"
        << "";
    QTest::newRow("COM name through --home")
        << QStringList{"read",      "--port", "COM4",       "--home", "{home}",
                       "--address", "1",      "--register", "4096"}
        << 0 << "-1234\n"
        << "";
    QTest::newRow("silent instrument")
        << QStringList{"read",       "--port", "{dev}",     "--address", "2",
                       "--register", "4096",   "--timeout", "50"}
        << 1 << ""
        << "no valid reply from address 2";
    QTest::newRow("silent, with retries")
        << QStringList{"read", "--port",    "{dev}", "--address", "2", "--register",
                       "1",    "--timeout", "20",    "--retries", "2"}
        << 1 << ""
        << "after 3 attempt(s)";
    QTest::newRow("damaged CRC") << QStringList{"read",      "--port",    "{dev}",
                                                "--address", "3",         "--register",
                                                "16440",     "--timeout", "50"}
                                 << 1 << ""
                                 << "no valid reply";
    QTest::newRow("damaged CRC, --no-crc")
        << QStringList{"read", "--port",     "{dev}", "--address",
                       "3",    "--register", "16440", "--no-crc"}
        << 0 << "1\n"
        << "";
    QTest::newRow("missing device")
        << QStringList{"read", "--port", "/dev/movira-none", "--address", "1", "--register", "1"}
        << 1 << ""
        << "El puerto solicitado es inválido";
    QTest::newRow("missing register")
        << QStringList{"read", "--port", "{dev}", "--address", "1"} << 2 << ""
        << "usage: movira-cli read";
    QTest::newRow("write code for a read") << read + QStringList{"--function", "6"} << 2 << ""
                                           << "--function must be 3 or 1";
    QTest::newRow("address too big")
        << QStringList{"read", "--port", "{dev}", "--address", "256", "--register", "1"} << 2 << ""
        << "usage:";
    QTest::newRow("write without value")
        << QStringList{"write", "--port", "{dev}", "--address", "1", "--register", "4"} << 2 << ""
        << "usage: movira-cli write";
    QTest::newRow("value not a number")
        << QStringList{"write",      "--port", "{dev}",   "--address", "1",
                       "--register", "4",      "--value", "x"}
        << 2 << ""
        << "usage:";
    QTest::newRow("unknown option") << read + QStringList{"--bogus"} << 2 << ""
                                    << "usage:";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << ""
                                     << "unknown command";
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "usage: movira-cli";
}

void TestMoviraCli::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = run(args);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, out);
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestMoviraCli::writeReachesInstrument() {
    const Run w = run({"write", "--port", "{dev}", "--address", "1", "--register", "4", "--value",
                       "-5", "--function", "5"});
    QCOMPARE(w.code, 0);
    QCOMPARE(w.out, QStringLiteral("-5\n"));
    const auto last = m_sim.requests().last();
    QCOMPARE(last.function, 5);
    QCOMPARE(last.reg, 4);
    QCOMPARE(last.signedValue, -5);
    // SP1 moves the set point shown.
    const Run r = run({"read", "--port", "{dev}", "--address", "1", "--register", "4104"});
    QCOMPARE(r.out, QStringLiteral("-5\n"));
}

QTEST_GUILESS_MAIN(TestMoviraCli)
#include "test_movira_cli.moc"
