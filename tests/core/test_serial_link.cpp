// TMoviraComm over a real pseudo-terminal against movira-sim: values and
// frames on the line, attempts and events, replies that must be refused,
// time-outs, stale replies, opening and closing the port.

#include "acquisition/serial_link.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs the read and write exchanges of TMoviraComm against one simulator process that serves the
// whole class, while init() and cleanup() give each test a fresh TMoviraComm and a freshly opened
// port. The simulator gets its faults by address, so a test picks the behaviour it needs by the
// address it talks to. Outcomes are checked from both ends: the returned result, events and lamps
// on one side, the simulator's request log on the other. That log and the registers last from test
// to test, so request counts are compared with a count taken beforehand.
const QString TextInvalidPort =
    QStringLiteral("El puerto solicitado es inválido o está siendo usado por otro dispositivo");

// Addresses of the simulator used below.
enum Address : quint8 {
    Normal = 1,
    Silent = 2,
    BadCrc = 3,
    BadFunc = 4,
    Exception = 5,
    Short = 6,
    BadAddr = 7,
    // Has no fault at start; the late-reply test switches its delay on and off while running.
    Late = 8,
    // Has to stay the highest, with no gaps below it: initTestCase() creates the instruments by
    // counting from Normal to Double.
    Double = 9,
};

// The events of a transaction as text: "R1" for OnRetries with RetryCount 1, "F" for OnFallaComm.
struct EventLog {
    QStringList events;
    // Takes the place of any handlers set before, and only events from here on are logged.
    void attach(TMoviraComm& comm) {
        comm.OnRetries = [this](TMoviraComm* c) {
            events << QStringLiteral("R%1").arg(c->RetryCount());
        };
        comm.OnFallaComm = [this](TMoviraComm*) { events << QStringLiteral("F"); };
    }
};

// Lamp states (Tx, Rx, Al as "txrxal" digits) at every lampsChanged().
struct LampLog {
    // One entry for each signal, even if the lamps did not change, so a superfluous signal shows
    // up as an extra entry.
    QStringList states;
    void attach(TMoviraComm& comm) {
        QObject::connect(&comm, &TMoviraComm::lampsChanged, &comm, [this, &comm] {
            states << QStringLiteral("%1%2%3")
                          .arg(int(comm.LampTx()))
                          .arg(int(comm.LampRx()))
                          .arg(int(comm.LampAl()));
        });
    }
};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readsSignedValues_data();
    void readsSignedValues();
    void writesLow16BitsOfValue_data();
    void writesLow16BitsOfValue();
    void attemptsAndEvents_data();
    void attemptsAndEvents();
    void refusedReplies_data();
    void refusedReplies();
    void silentInstrumentWaitsTotalTimeout();
    void shortReplyEndsAtIntervalTimeout();
    void lateReplyIsNeverTakenForTheNextExchange();
    void lampsFollowTheTransaction_data();
    void lampsFollowTheTransaction();
    void invalidHandleFailsWithoutTouchingTheLine();
    void missingDeviceWarns();
    void secondOpenOfSameDeviceWarns();
    void settersAnnounceOnlyChanges();
    void deviceThatGoesAwayFailsAtOnce();

private:
    // Reads with function 3 on the port that init() opened, with 0 as the value word.
    TCommResult read3(quint8 address, quint16 reg, bool checkCrc = true) {
        return m_comm->ReadFn3(m_port.Handle, address, reg, 0, checkCrc);
    }

    // Started once in initTestCase() and shared by all tests, unlike the two members below.
    SimProcess m_sim;
    std::unique_ptr<TMoviraComm> m_comm;
    TPortState m_port;
};

void TestSerialLink::initTestCase() {
    QStringList args{QStringLiteral("--frozen")};
    const QStringList faults{"2:silent", "3:badcrc",  "4:badfunc", "5:exception",
                             "6:short",  "7:badaddr", "9:double"};
    for (int a = Normal; a <= Double; ++a)
        args << QStringLiteral("--address") << QString::number(a);
    for (const QString& f : faults)
        args << QStringLiteral("--fault") << f;
    // BadCrc needs a known value because its reply is accepted, and compared, when the CRC goes
    // unchecked. Late needs registers 100 and 101 to differ so that a stale reply can be told from
    // a fresh one.
    for (int a : {int(Normal), int(BadCrc), int(Late)})
        args << "--set" << QStringLiteral("%1:100=-200").arg(a) << "--set"
             << QStringLiteral("%1:101=-32768").arg(a) << "--set"
             << QStringLiteral("%1:102=32767").arg(a);
    QVERIFY2(m_sim.start(args), qPrintable(m_sim.error()));
}

void TestSerialLink::init() {
    m_comm = std::make_unique<TMoviraComm>();
    // With no retries a failing exchange costs a single attempt; tests that need more set their
    // own number.
    m_comm->setRetries(0);
    m_comm->setTimeOuts(100); // read interval 10 ms, 8-byte total 180 ms
    m_port = m_comm->OpenPort(m_sim.devicePath());
    QVERIFY(m_port.Open);
    TMoviraComm::setModemLines(m_port.Handle, true, true); // a pty refuses; must not matter
}

void TestSerialLink::cleanup() {
    // The port is closed through the object that opened it, before that object is destroyed.
    m_port = m_comm->ClosePort(m_port.Handle);
    m_comm.reset();
}

void TestSerialLink::readsSignedValues_data() {
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    // The word is read as signed 16 bits: 0xFF38 is 65336, less 65536 gives -200. The next two
    // rows are the ends of the range.
    QTest::newRow("FF 38") << 100 << -200;
    QTest::newRow("80 00") << 101 << -32768;
    QTest::newRow("7F FF") << 102 << 32767;
    // Not set in initTestCase(): the simulator supplies this 1 by itself.
    QTest::newRow("decimals register") << 16440 << 1;
}

void TestSerialLink::readsSignedValues() {
    QFETCH(int, reg);
    QFETCH(int, value);
    // Both read functions must give the same value from the same register.
    for (int fn : {3, 1}) {
        const auto r = fn == 3 ? read3(Normal, quint16(reg))
                               : m_comm->ReadFn1(m_port.Handle, Normal, quint16(reg), 0, true);
        QVERIFY(r.Ok);
        QCOMPARE(r.Value, value);
        const auto last = m_sim.requests().last();
        QCOMPARE(last.function, fn);
        QCOMPARE(last.reg, reg);
        // A read carries 0 as its value word.
        QCOMPARE(last.value, 0);
    }
}

void TestSerialLink::writesLow16BitsOfValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("word"); // request bytes 4-5
    QTest::addColumn<int>("echo");     // what the instrument holds and answers
    QTest::newRow("-1") << -1 << "FFFF" << -1;
    // 70000 - 65536 = 4464, which is 0x1170: the upper bits are dropped without an error.
    QTest::newRow("70000") << 70000 << "1170" << 4464;
    QTest::newRow("-250") << -250 << "FF06" << -250;
    // The low byte alone would be -1 if its sign were extended; the word must stay 00FF and read
    // back as 255.
    QTest::newRow("255") << 255 << "00FF" << 255;
}

void TestSerialLink::writesLow16BitsOfValue() {
    QFETCH(int, value);
    QFETCH(QString, word);
    QFETCH(int, echo);
    for (int fn : {6, 5}) {
        const quint16 sent = static_cast<quint16>(value); // as a caller's integer converts
        const auto r = fn == 6 ? m_comm->WriteFn6(m_port.Handle, Normal, 4, sent, true)
                               : m_comm->WriteFn5(m_port.Handle, Normal, 4, sent, true);
        QVERIFY(r.Ok);
        QCOMPARE(r.Value, echo);
        const auto last = m_sim.requests().last();
        QCOMPARE(last.function, fn);
        // The logged frame is hex text with two digits to a byte, so bytes 4 and 5 are the four
        // characters from position 8.
        QCOMPARE(last.frame.mid(8, 4), word);
        // Writing SP1 moves the set point the poll reads.
        QCOMPARE(read3(Normal, 4104).Value, echo);
    }
}

void TestSerialLink::attemptsAndEvents_data() {
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("ok, retries 0") << 0 << int(Normal) << QStringList{"R0"};
    QTest::newRow("ok, retries 5") << 5 << int(Normal) << QStringList{"R0"};
    // A failed attempt reports the raised count, so n retries give R1 to R(n+1). The count then
    // goes back to 0, reported as R0, and the failure event comes last.
    QTest::newRow("silent, retries 0") << 0 << int(Silent) << QStringList{"R1", "R0", "F"};
    QTest::newRow("silent, retries 5")
        << 5 << int(Silent) << QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "R0", "F"};
}

void TestSerialLink::attemptsAndEvents() {
    QFETCH(int, retries);
    QFETCH(int, address);
    QFETCH(QStringList, events);
    m_comm->setRetries(retries);
    // Shortens the waits: a silent attempt takes 5 ms x 8 bytes + 50 ms = 90 ms plus pauses, and
    // the last row makes six of them.
    m_comm->setTimeOuts(50);
    EventLog log;
    log.attach(*m_comm);
    const int before = int(m_sim.requests().size());
    const auto r = read3(quint8(address), 100);
    QCOMPARE(r.Ok, address == Normal);
    QCOMPARE(log.events, events);
    QCOMPARE(m_comm->RetryCount(), 0);
    QCOMPARE(m_comm->LampAl(), address != Normal);
    // Every attempt is one request on the line.
    const int attempts = address == Normal ? 1 : retries + 1;
    // The simulator is a separate process and may log a request a little later than the exchange
    // ends, so the count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_sim.requests().size()) - before, attempts, 2000);
}

void TestSerialLink::refusedReplies_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("checkCrc");
    QTest::addColumn<bool>("ok");
    QTest::newRow("damaged CRC, checked") << int(BadCrc) << true << false;
    QTest::newRow("damaged CRC, not checked") << int(BadCrc) << false << true;
    // CRC checking is off in this row and the three after it, so the refusal has to come from the
    // reply's function code, length or address.
    QTest::newRow("other function code") << int(BadFunc) << false << false;
    QTest::newRow("exception reply") << int(Exception) << false << false;
    QTest::newRow("short reply") << int(Short) << false << false;
    QTest::newRow("other address") << int(BadAddr) << false << false;
    QTest::newRow("two replies at once") << int(Double) << true << false;
}

void TestSerialLink::refusedReplies() {
    QFETCH(int, address);
    QFETCH(bool, checkCrc);
    QFETCH(bool, ok);
    // A good reply first, so a short or refused one cannot lean on earlier bytes.
    QVERIFY(read3(Normal, 100).Ok);
    // Attached after the good read, whose own R0 would otherwise head the list.
    EventLog log;
    log.attach(*m_comm);
    const auto r = read3(quint8(address), 100, checkCrc);
    QCOMPARE(r.Ok, ok);
    // Only the CRC was damaged, so the value is still the one set in initTestCase().
    if (ok) QCOMPARE(r.Value, -200);
    QCOMPARE(log.events, (ok ? QStringList{"R0"} : QStringList{"R1", "R0", "F"}));
    QCOMPARE(m_comm->LampAl(), !ok);
    // The line is usable at once afterwards.
    QVERIFY(read3(Normal, 102).Ok);
}

void TestSerialLink::silentInstrumentWaitsTotalTimeout() {
    // T = 100: 8 ms turn-around, then 10 ms x 8 bytes + 100 ms, then the 3 ms pause.
    QElapsedTimer t;
    t.start();
    QVERIFY(!read3(Silent, 100).Ok);
    const qint64 ms = t.elapsed();
    // The lower bound is the turn-around plus the total time-out, 8 + 180 = 188 ms. The upper one
    // leaves room for a busy machine.
    QVERIFY2(ms >= 188 && ms < 700, qPrintable(QString::number(ms)));
}

void TestSerialLink::shortReplyEndsAtIntervalTimeout() {
    // With T = 500 a silent line costs 900 ms; 5 bytes and a pause of T/10
    // end the read long before that.
    m_comm->setTimeOuts(500);
    QElapsedTimer t;
    t.start();
    QVERIFY(!read3(Short, 100).Ok);
    const qint64 ms = t.elapsed();
    // At least the 8 ms turn-around and one 50 ms interval must pass, hence 58. Staying under 700
    // shows that the 900 ms total was not waited out.
    QVERIFY2(ms >= 58 && ms < 700, qPrintable(QString::number(ms)));
}

void TestSerialLink::lateReplyIsNeverTakenForTheNextExchange() {
    // The instrument answers 300 ms late, after the exchange gave up (188 ms).
    QVERIFY2(m_sim.control(QStringLiteral("fault 8 delay=300")), qPrintable(m_sim.error()));
    QVERIFY(!read3(Late, 100).Ok);
    // Waits until the late reply has really been sent. Without this it could arrive in the middle
    // of the next exchange, and the test would no longer be about bytes already waiting.
    QVERIFY(m_sim.waitForLog(QStringLiteral("tx addr=8"), 1, 3000));
    QVERIFY2(m_sim.control(QStringLiteral("fault 8 none")), qPrintable(m_sim.error()));
    // Its reply (-200, register 100) now waits on the line; the next exchange
    // must read its own answer.
    const auto r = read3(Late, 101);
    QVERIFY(r.Ok);
    // Register 101 holds -32768; the stale reply would have given -200.
    QCOMPARE(r.Value, -32768);
}

void TestSerialLink::lampsFollowTheTransaction_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("states");
    // Each: Al off at the start, the lamp of the attempt, lamps off after it;
    // a failure ends with Al on.
    QTest::newRow("read") << 3 << int(Normal) << QStringList{"000", "010", "000"};
    QTest::newRow("read fn 1") << 1 << int(Normal) << QStringList{"000", "010", "000"};
    QTest::newRow("write") << 6 << int(Normal) << QStringList{"000", "100", "000"};
    QTest::newRow("write fn 5") << 5 << int(Normal) << QStringList{"000", "100", "000"};
    QTest::newRow("failed read") << 3 << int(Silent) << QStringList{"000", "010", "000", "001"};
}

void TestSerialLink::lampsFollowTheTransaction() {
    QFETCH(int, function);
    QFETCH(int, address);
    QFETCH(QStringList, states);
    // Lights Al first, so that the opening "000" of every row shows the new transaction putting it
    // out. The log is attached only afterwards and misses this failure.
    QVERIFY(!read3(Silent, 100).Ok); // Al lit by an earlier failure
    QVERIFY(m_comm->LampAl());
    LampLog lamps;
    lamps.attach(*m_comm);
    // The write rows send 0 to register 100 of address 1, where initTestCase() had put -200.
    // readsSignedValues() relies on that -200 and is declared earlier, so it runs first; keep that
    // order.
    m_comm->Transact(m_port.Handle, quint8(address), 100, 0, quint8(function), true);
    QCOMPARE(lamps.states, states);
}

void TestSerialLink::invalidHandleFailsWithoutTouchingTheLine() {
    EventLog log;
    log.attach(*m_comm);
    const int before = int(m_sim.requests().size());
    QElapsedTimer t;
    t.start();
    const auto r = m_comm->ReadFn3(InvalidPortHandle, Normal, 100, 0, true);
    QVERIFY(!r.Ok);
    QVERIFY(t.elapsed() < 300);
    // The same sequence as a silent instrument with no retries, so callers see one kind of
    // failure.
    QCOMPARE(log.events, (QStringList{"R1", "R0", "F"}));
    QVERIFY(m_comm->LampAl());
    // Proves the simulator still answers, so the unchanged request count means that nothing was
    // sent and not that it had stopped.
    QVERIFY(m_sim.control(QStringLiteral("ping")));
    QCOMPARE(int(m_sim.requests().size()), before);
}

void TestSerialLink::missingDeviceWarns() {
    TMoviraComm comm;
    QSignalSpy warnings(&comm, &TMoviraComm::portWarning);
    const TPortState s = comm.OpenPort(QStringLiteral("/dev/movira-no-such-device"));
    QVERIFY(!s.Open);
    QCOMPARE(s.Handle, InvalidPortHandle);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().first().toString(), TextInvalidPort);
    // Closing a port that never opened is allowed and returns the closed state again.
    QCOMPARE(comm.ClosePort(s.Handle).Handle, InvalidPortHandle);
    QCOMPARE(comm.ClosePort(s.Handle).Open, false);
}

void TestSerialLink::secondOpenOfSameDeviceWarns() {
    TMoviraComm other;
    QSignalSpy warnings(&other, &TMoviraComm::portWarning);
    // m_comm has held this device open since init(), so the second open must be refused with the
    // same text as a missing device.
    const TPortState s = other.OpenPort(m_sim.devicePath());
    QVERIFY(!s.Open);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().first().toString(), TextInvalidPort);
    other.ClosePort(s.Handle);
    // The first holder goes on undisturbed.
    QVERIFY(read3(Normal, 100).Ok);
}

void TestSerialLink::settersAnnounceOnlyChanges() {
    TMoviraComm comm;
    QCOMPARE(comm.Baud(), br9600);
    QCOMPARE(comm.TimeOuts(), 500);
    QCOMPARE(comm.Retries(), 5);
    QCOMPARE(comm.WordSize(), ws8);
    QCOMPARE(comm.Par(), spNone);
    QCOMPARE(comm.StopBits(), sb1);
    QVERIFY(comm.Visible());
    // Set up after the defaults are checked. Setting a value it already has gives no signal, and
    // each of the three real changes gives exactly one.
    QSignalSpy changes(&comm, &TMoviraComm::lampsChanged);
    comm.setBaud(br9600);
    comm.setVisible(true);
    comm.setRetries(5);
    QCOMPARE(changes.size(), 0);
    comm.setBaud(br19200);
    comm.setVisible(false);
    comm.setRetries(0);
    QCOMPARE(changes.size(), 3);
    QCOMPARE(comm.Baud(), br19200);
}

void TestSerialLink::deviceThatGoesAwayFailsAtOnce() {
    // An adapter pulled while acquiring: the exchanges fail, and once the
    // port has noticed, they fail at once instead of spinning on a dead device.
    SimProcess sim;
    QVERIFY2(sim.start({QStringLiteral("--address"), QStringLiteral("1")}),
             qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setRetries(0);
    comm.setTimeOuts(100);
    TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);
    QVERIFY(comm.ReadFn3(port.Handle, 1, 4096, 0, true).Ok);
    sim.stop();
    // Untimed: these give the port the chance to notice the loss, and may still run into
    // time-outs.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!comm.ReadFn3(port.Handle, 1, 4096, 0, true).Ok);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i)
        QVERIFY(!comm.ReadFn3(port.Handle, 1, 4096, 0, true).Ok);
    // Allows 60 ms for each exchange, 1200 ms in all. Waiting out the 180 ms time-out each time
    // would take at least 3600 ms.
    QVERIFY2(t.elapsed() < 20 * 60, qPrintable(QString::number(t.elapsed())));
    // The port has closed itself but its handle stays usable until ClosePort(), and no unsent
    // bytes are left queued.
    QVERIFY(!port.Handle->isOpen());
    QVERIFY(port.Handle->bytesToWrite() == 0);
    port = comm.ClosePort(port.Handle);
    QVERIFY(!port.Open);
}

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"
