// movira-cli read/write against movira-sim: printed values, exit codes and
// messages, the frames that reach the line, the password a write needs when
// the program folder has one, and every command's --help.

#include "config/password_hash.h"
#include "support/sim_process.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the command-line program as a child process and checks its exit code and both output
// streams, together with the requests the simulator has logged. One simulator and two program
// folders are prepared before the first case and shared by the rest, so a register written by one
// case keeps its value for those after it. The data functions hold argument lists with
// placeholders such as {dev}, which run() replaces with real paths just before the process starts.
// Cases that judge the line's traffic note the length of the request log first and then look at
// what was added.
class TestMoviraCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void writeReachesInstrument();
    void writesNeedTheEngineeringPassword_data();
    void writesNeedTheEngineeringPassword();
    void everyCommandAnswersHelp_data();
    void everyCommandAnswersHelp();

private:
    // The code stays -1 when the program crashed or did not finish in time, which matches none of
    // the codes the tests expect (0 to 3).
    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    Run run(QStringList args, const QString& password = {});
    int writesSince(qsizetype before) const;

    // Its request log grows through the whole class, so a test compares with a size taken
    // beforehand and not with zero.
    SimProcess m_sim;
    QTemporaryDir m_home;   // no level passwords
    QTemporaryDir m_locked; // Ingenieria and Avanzado have passwords
};

// Qt Test calls this once before the first test function, and runs none of them if a check fails
// here.
void TestMoviraCli::initTestCase() {
    // Three addresses give three behaviours on one line: 1 answers, with -1234 in register 4096, 2
    // keeps silent, and 3 answers with a damaged CRC.
    QVERIFY2(m_sim.start({"--frozen", "--address", "1", "--address", "2", "--address", "3", "--set",
                          "1:4096=-1234", "--fault", "2:silent", "--fault", "3:badcrc"}),
             qPrintable(m_sim.error()));
    // The folder has to exist first, since QFile::open creates a file but no directory.
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("MVdatos")));
    QFile ini(m_home.filePath(QStringLiteral("MVdatos/Movira.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Instrument 1 at address 1 on the simulator's line, for params.
    const QByteArray instrument = "[Puertos]\nCOM4=" + m_sim.devicePath().toUtf8() +
                                  "\nPuerto=" + m_sim.devicePath().toUtf8() +
                                  "\n[General]\ncantidad de aparatos=2\n";
    // Without password keys in this file, the write commands run with this folder need no
    // password.
    ini.write(instrument + "[Instrumento1]\nID=1\n");
    ini.close();

    QVERIFY(QDir(m_locked.path()).mkpath(QStringLiteral("MVdatos")));
    QFile locked(m_locked.filePath(QStringLiteral("MVdatos/Movira.ini")));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    // The common text ends inside [General], so the two password keys land in that section before
    // [Instrumento1] opens. Putting them after that header would make them keys of the instrument.
    locked.write(
        instrument + "Password_Ingenieria=" +
        makePasswordVerifier(QStringLiteral("Clave-ing 7"), 1000).toUtf8() +
        "\nPassword_Avanzado=" + makePasswordVerifier(QStringLiteral("avz"), 1000).toUtf8() +
        "\n[Instrumento1]\nID=1\n");
    locked.close();
    // The file ends with a newline, so the rows that use it also show that the line end is not
    // taken as part of the password.
    QFile right(m_locked.filePath(QStringLiteral("right.txt")));
    QVERIFY(right.open(QIODevice::WriteOnly));
    right.write("Clave-ing 7\n");
    right.close();
    QFile wrong(m_locked.filePath(QStringLiteral("wrong.txt")));
    QVERIFY(wrong.open(QIODevice::WriteOnly));
    wrong.write("avz\n"); // Avanzado's: not enough to write
}

// password: the value of MOVIRA_PASSWORD, unset when empty. Standard input is
// no terminal, so nothing is asked.
TestMoviraCli::Run TestMoviraCli::run(QStringList args, const QString& password) {
    // The replacement works inside a string too: "{locked}/wrong.txt" becomes a full path. Data
    // rows can't hold the paths of the finished set-up as constants, hence the placeholders.
    args.replaceInStrings(QStringLiteral("{dev}"), m_sim.devicePath());
    args.replaceInStrings(QStringLiteral("{home}"), m_home.path());
    args.replaceInStrings(QStringLiteral("{locked}"), m_locked.path());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A value inherited from the shell that runs the tests could turn an expected refusal into a
    // success, so it is removed before the wanted one is set.
    env.remove(QStringLiteral("MOVIRA_PASSWORD"));
    if (!password.isEmpty()) env.insert(QStringLiteral("MOVIRA_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(binPath(QStringLiteral("movira-cli")), args);
    // The child sees the end of its standard input at once and can't hang waiting for something
    // typed.
    p.closeWriteChannel();
    // On a time-out the default Run goes back with code -1, and the QProcess destructor kills the
    // child that is still running.
    if (!p.waitForFinished(20000)) return {};
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Code 0 stands for a value printed, 1 for a port or instrument that failed, and 2 for arguments
// that can't be used. Output is compared whole, while for errors a fragment is enough.
void TestMoviraCli::exitCodes_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // a fragment of stderr; empty: stderr must be empty
    const QStringList read{"read", "--port", "{dev}", "--address", "1", "--register", "4096"};
    // The register is printed as a plain signed integer. No decimal point is put in, although
    // register 16440 of this instrument reads 1.
    QTest::newRow("read") << read << 0 << "-1234\n"
                          << "";
    QTest::newRow("read fn 1") << read + QStringList{"--function", "1"} << 0 << "-1234\n"
                               << "";
    QTest::newRow("read decimals")
        << QStringList{"read",       "--port", "{dev}",  "--address", "1",
                       "--register", "16440",  "--baud", "19200"}
        << 0 << "1\n"
        << "";
    // COM4 is looked up in the [Puertos] section of the folder's Movira.ini, where initTestCase
    // stored the simulator's device path.
    QTest::newRow("COM name through --home")
        << QStringList{"read",      "--port", "COM4",       "--home", "{home}",
                       "--address", "1",      "--register", "4096"}
        << 0 << "-1234\n"
        << "";
    QTest::newRow("silent instrument")
        << QStringList{"read",       "--port", "{dev}",     "--address", "2",
                       "--register", "4096",   "--timeout", "50"}
        << 1 << ""
        << "sin respuesta válida de la dirección 2";
    // Two retries come on top of the first attempt, so the message counts 1 + 2 = 3.
    QTest::newRow("silent, with retries")
        << QStringList{"read", "--port",    "{dev}", "--address", "2", "--register",
                       "1",    "--timeout", "20",    "--retries", "2"}
        << 1 << ""
        << "tras 3 intento(s)";
    // A reply that fails the CRC check counts as no reply, so the message is the one for a silent
    // instrument.
    QTest::newRow("damaged CRC") << QStringList{"read",      "--port",    "{dev}",
                                                "--address", "3",         "--register",
                                                "16440",     "--timeout", "50"}
                                 << 1 << ""
                                 << "sin respuesta válida";
    // The same address and register as the row above: with the check off the reply is taken, and
    // its value is intact.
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
        << "uso: movira-cli read";
    QTest::newRow("write code for a read") << read + QStringList{"--function", "6"} << 2 << ""
                                           << "--function debe ser 3 o 1";
    // 256 is the first number that does not fit the one byte an address has in a frame.
    QTest::newRow("address too big")
        << QStringList{"read", "--port", "{dev}", "--address", "256", "--register", "1"} << 2 << ""
        << "uso:";
    QTest::newRow("write without value")
        << QStringList{"write", "--port", "{dev}", "--address", "1", "--register", "4"} << 2 << ""
        << "uso: movira-cli write";
    QTest::newRow("value not a number")
        << QStringList{"write",      "--port", "{dev}",   "--address", "1",
                       "--register", "4",      "--value", "x"}
        << 2 << ""
        << "uso:";
    QTest::newRow("unknown option") << read + QStringList{"--bogus"} << 2 << ""
                                    << "opción desconocida «--bogus»";
    QTest::newRow("option without value") << read + QStringList{"--timeout"} << 2 << ""
                                          << "falta el valor de «--timeout»";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << ""
                                     << "orden desconocida";
    // Without a command the usage goes to standard error with code 2, whereas --help prints it on
    // standard output with code 0.
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "uso: movira-cli";
}

void TestMoviraCli::exitCodes() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = run(args);
    // The code is compared first, so a run that timed out shows up as -1 and not as a difference
    // in the output.
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, out);
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

// Writes with a chosen function code and a negative value, which must be taken as the value of its
// option in spite of the leading dash.
void TestMoviraCli::writeReachesInstrument() {
    const Run w = run({"write", "--port", "{dev}", "--address", "1", "--register", "4", "--value",
                       "-5", "--function", "5"});
    QCOMPARE(w.code, 0);
    QCOMPARE(w.out, QStringLiteral("-5\n"));
    // The write has to be the last request logged, so a read sent after it would make this check
    // fail.
    const auto last = m_sim.requests().last();
    QCOMPARE(last.function, 5);
    QCOMPARE(last.reg, 4);
    QCOMPARE(last.signedValue, -5);
    // SP1 moves the set point shown.
    const Run r = run({"read", "--port", "{dev}", "--address", "1", "--register", "4104"});
    QCOMPARE(r.out, QStringLiteral("-5\n"));
}

// Counts the requests with a writing function code (5 or 6) from index before onwards. Take before
// from the size of the log ahead of the run; reads made in between don't count.
int TestMoviraCli::writesSince(qsizetype before) const {
    int writes = 0;
    for (const auto& q : m_sim.requests().mid(before))
        if (q.function == 5 || q.function == 6) ++writes;
    return writes;
}

// Builds 14 rows: seven password situations for each of two commands, so both ways of writing are
// held to the same rule.
void TestMoviraCli::writesNeedTheEngineeringPassword_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("password"); // MOVIRA_PASSWORD
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err"); // a fragment of stderr; empty: none
    const QStringList write{"write",      "--port", "{dev}",   "--address", "1",
                            "--register", "4",      "--value", "77"};
    // No port is given here: params finds it in the Movira.ini of the folder that the row's --home
    // names.
    const QStringList params{"params", "write", "--instrument", "1", "--timeout", "200", "SP1=7"};
    for (const auto& [name, command] :
         {std::pair{"write", write}, std::pair{"params write", params}}) {
        // Puts the command in front of the row's name, as in "write, no password given", and
        // returns the new row so that the columns can follow with <<.
        const auto row = [&name](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, what)));
        };
        row("no passwords configured")
            << command + QStringList{"--home", "{home}"} << QString() << 0 << "";
        row("no password given") << command + QStringList{"--home", "{locked}"} << QString() << 3
                                 << "requiere la contraseña de Ingenieria";
        row("wrong password in a file")
            << command + QStringList{"--home", "{locked}", "--password-file", "{locked}/wrong.txt"}
            << QString() << 3 << "Contraseña incorrecta";
        // The value is a leading part of the right password, so a comparison that stopped early
        // would let it through.
        row("wrong password in the environment") << command + QStringList{"--home", "{locked}"}
                                                 << "Clave-ing" << 3 << "Contraseña incorrecta";
        row("missing password file")
            << command + QStringList{"--home", "{locked}", "--password-file", "{locked}/none.txt"}
            << QString() << 3 << "none.txt";
        row("right password in a file")
            << command + QStringList{"--home", "{locked}", "--password-file", "{locked}/right.txt"}
            << QString() << 0 << "";
        row("right password in the environment")
            << command + QStringList{"--home", "{locked}"} << "Clave-ing 7" << 0 << "";
    }
}

void TestMoviraCli::writesNeedTheEngineeringPassword() {
    QFETCH(QStringList, args);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, err);
    // Earlier rows have already written through the same simulator, so only what comes after this
    // point belongs to this row.
    const qsizetype before = m_sim.requests().size();
    const Run r = run(args, password);
    QVERIFY2(r.code == code, qPrintable(r.err));
    if (err.isEmpty()) {
        QCOMPARE(r.err, QString());
        // One write is enough: the row asks whether the command got through, not how many frames
        // it took.
        QVERIFY(writesSince(before) > 0);
    } else {
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // Refused before the line: nothing was written, and the password
        // never shows.
        QCOMPARE(writesSince(before), 0);
        QCOMPARE(r.out, QString());
        // The text searched for is the beginning shared by the right password and the wrong one
        // from the environment, so one check covers both.
        QVERIFY(!r.err.contains(QStringLiteral("Clave-ing")));
    }
}

// Seven commands with two spellings of the option give 14 rows, and four more put it among other
// arguments or leave the command out.
void TestMoviraCli::everyCommandAnswersHelp_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage"); // how stdout begins
    for (const char* command : {"read", "write", "poll", "params", "export", "report", "status"})
        for (const char* help : {"--help", "-h"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(command, help)))
                << QStringList{command, help} << QStringLiteral("uso: movira-cli %1").arg(command);
    // Among other options, and after an action.
    QTest::newRow("read, options first")
        << QStringList{"read", "--port", "{dev}", "--help"} << "uso: movira-cli read";
    QTest::newRow("params write --help")
        << QStringList{"params", "write", "--help"} << "uso: movira-cli params";
    // The other options would be enough to start a report, yet the help request has to win over
    // them.
    QTest::newRow("report with all it needs")
        << QStringList{"report",       "--database", "x",     "--table",
                       "Instrumento1", "--pdf",      "x.pdf", "--help"}
        << "uso: movira-cli report";
    QTest::newRow("main help") << QStringList{"--help"} << "uso: movira-cli read|write";
}

void TestMoviraCli::everyCommandAnswersHelp() {
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    // One of the rows names the real port, so the unchanged count at the end shows that help is
    // answered before the line is used.
    const qsizetype before = m_sim.requests().size();
    const Run r = run(args);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(usage), qPrintable(r.out));
    QCOMPARE(r.err, QString());
    QCOMPARE(m_sim.requests().size(), before);
}

// The main function this makes uses a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMoviraCli)
#include "test_movira_cli.moc"
