// The parameter transfer against movira-sim: what is read and shown, what is
// written (register, function code, word, order), and what is refused before
// anything reaches the instrument.

#include "acquisition/parameter_transfer.h"
#include "acquisition/serial_link.h"
#include "instruments/instrument_model.h"
#include "support/sim_process.h"

#include <QtTest>

#include <memory>

namespace {

using PT = ParameterTransfer;
using Status = PT::WriteResult::Status;

// The stored defaults with only the named parameters enabled.
PT::Settings only(const QStringList& enabled, quint8 address = 1) {
    // Both structures are default-built, so the two decimals registers start out the same: Sensor
    // and Sensor2 both point at 16440 until a test moves one of them.
    PT::Settings s = PT::settingsFrom(TAvanzadas1{}, Tavanzadas2{}, address);
    // Every enabled flag is overwritten, whatever the defaults say. A name that matches no
    // parameter enables nothing and raises no error, so a misspelt one shows up only as a missing
    // request.
    for (int i = 0; i < PT::Count; ++i)
        s.parameters[static_cast<std::size_t>(i)].enabled = enabled.contains(PT::parameterName(i));
    return s;
}

// Places the typed texts at their parameters' indexes. The result of indexOf is used unchecked, so
// each key must be a known parameter name; slots not named keep their default.
PT::Values values(const QMap<QString, QString>& typed) {
    PT::Values v;
    for (auto it = typed.begin(); it != typed.end(); ++it)
        v[static_cast<std::size_t>(PT::indexOf(it.key()))] = it.value();
    return v;
}

// The writes the simulator received: function 5 or 6.
QList<SimProcess::Request> writes(const SimProcess& sim) {
    // Keeps the order of arrival. A request the simulator leaves unanswered is logged too, so this
    // counts attempts and not successes.
    QList<SimProcess::Request> out;
    for (const auto& r : sim.requests())
        if (r.function == 5 || r.function == 6) out << r;
    return out;
}

} // namespace

// Each test starts its own simulator with the registers and faults it needs, runs PT::read or
// PT::write over the opened port, then compares both the returned result and the simulator's
// request log. The log shows what really went out, which the result alone could not prove.
class TestParameterTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readShowsTheGroupsDecimals();
    void readListsAndPlainIntegers();
    void readFailureNamesWhatFailed();
    void writeScalesTheTypedDigits_data();
    void writeScalesTheTypedDigits();
    void listIsWrittenWithFunction5();
    void rangeOfInAndDr_data();
    void rangeOfInAndDr();
    void badValuesWriteNothing_data();
    void badValuesWriteNothing();
    void writesGoOutInTheirOrder();
    void failedDecimalsSkipTheirGroupOnly();
    void failedWriteLetsTheOthersGoOn();
    void silentInstrumentEndsTheTransferAfterTwoExchanges_data();
    void silentInstrumentEndsTheTransferAfterTwoExchanges();
    void writeGoesToTheGivenAddress();
    void watchTellsEveryExchange();
    void cancelStopsAfterTheExchangeUnderWay_data();
    void cancelStopsAfterTheExchangeUnderWay();

private:
    // Returns false if the simulator does not start or the port does not open. Callers must check
    // it before using m_comm, which is still null when the simulator failed.
    bool startSim(const QStringList& args);
    SimProcess m_sim;
    std::unique_ptr<TMoviraComm> m_comm;
    TPortState m_port;
};

bool TestParameterTransfer::startSim(const QStringList& args) {
    if (!m_sim.start(args + QStringList{"--frozen"})) return false;
    m_comm = std::make_unique<TMoviraComm>();
    // A short time-out keeps the tests with silent registers quick. Together with zero retries it
    // makes one failed exchange equal one logged request, which the exact request counts below
    // depend on.
    m_comm->setTimeOuts(100);
    m_comm->setRetries(0); // one attempt per transaction, as the program runs the line
    m_port = m_comm->OpenPort(m_sim.devicePath());
    return m_port.Open;
}

void TestParameterTransfer::init() {}

// Runs after every test, failed ones included. The port is closed while its TMoviraComm still
// exists, and the simulator stops last; the null check covers a test whose simulator never
// started.
void TestParameterTransfer::cleanup() {
    if (m_comm) m_comm->ClosePort(m_port.Handle);
    m_comm.reset();
    m_sim.stop();
}

void TestParameterTransfer::readShowsTheGroupsDecimals() {
    // One decimal is pinned for both groups, so the raw 255 must be shown as 25.5 and the raw -35
    // as -3.5.
    QVERIFY2(startSim({"--set", "1:16440=1", "--set", "1:4=255", "--set", "1:12=-35"}),
             qPrintable(m_sim.error()));
    const PT::Settings s = only({"SP1", "AL1"});
    int steps = 0;
    // The callback counts progress steps. Their number must equal what readSteps works out from
    // the settings alone, so a caller can know the total before the transfer starts.
    const PT::ReadResult r = PT::read(*m_comm, m_port.Handle, s, [&] { ++steps; });
    QVERIFY(r.ok);
    QCOMPARE(r.texts[PT::SP1], QStringLiteral("25.5"));
    QCOMPARE(r.texts[PT::AL1], QStringLiteral("-3.5"));
    // SP2 and ST1 are not enabled and cost no request. They show the text of a zero value: a plain
    // 0 without decimals, and OFF for the list.
    QCOMPARE(r.texts[PT::SP2], QStringLiteral("0"));
    QCOMPARE(r.texts[PT::ST1], QStringLiteral("OFF"));
    QCOMPARE(steps, PT::readSteps(s));
    // The two parameters, then the decimals of both groups (every "S" box counts).
    const auto reqs = m_sim.requests();
    QCOMPARE(reqs.size(), 4);
    QCOMPARE(reqs[0].function, 3);
    QCOMPARE(reqs[0].reg, 4);
    QCOMPARE(reqs[1].reg, 12);
    QCOMPARE(reqs[2].function, 1);
    QCOMPARE(reqs[2].reg, 16440);
    for (const auto& q : reqs)
        QCOMPARE(q.value, 0);
}

void TestParameterTransfer::readListsAndPlainIntegers() {
    // Two decimals are pinned as a trap: if scaling were applied by mistake, 1234 would show as
    // 12.34 and 5 as 0.05.
    QVERIFY2(startSim({"--set", "1:16440=2", "--set", "1:244=2", "--set", "1:246=7", "--set",
                       "1:180=1234", "--set", "1:28=5"}),
             qPrintable(m_sim.error()));
    PT::Settings s = only({"ST1", "ST2", "IN1", "AB1"});
    for (auto& p : s.parameters)
        p.scaled = false;
    const PT::ReadResult r = PT::read(*m_comm, m_port.Handle, s);
    // ST2 holds 7, which has no entry in the list. The read still counts as good, because the
    // instrument answered; only the text stays empty.
    QVERIFY(r.ok);
    QCOMPARE(r.texts[PT::ST1], QStringLiteral("AUT"));
    QCOMPARE(r.texts[PT::ST2], QString()); // outside the list: no selection
    QCOMPARE(r.texts[PT::IN1], QStringLiteral("1234"));
    QCOMPARE(r.texts[PT::AB1], QStringLiteral("5"));
    // No "S" box checked: no decimals read; the lists are read with function 1.
    const auto reqs = m_sim.requests();
    QCOMPARE(reqs.size(), 4);
    // The plain parameters AB1 and IN1 take the first two requests, so the lists begin at index 2.
    QCOMPARE(reqs[2].reg, 244);
    QCOMPARE(reqs[2].function, 1);
}

// Both groups read their decimals from 16440, so one silent register fails both names, although
// only SP1 is enabled. The number read for SP1 stays in raw even though it cannot be scaled for
// display.
void TestParameterTransfer::readFailureNamesWhatFailed() {
    QVERIFY2(startSim({"--fault", "1:silent,reg=16440"}), qPrintable(m_sim.error()));
    const PT::ReadResult r = PT::read(*m_comm, m_port.Handle, only({"SP1"}));
    QVERIFY(!r.ok);
    QCOMPARE(r.failed, (QStringList{"Sensor", "Sensor2"}));
    QVERIFY(r.raw[PT::SP1].has_value());
}

// The word sent is the typed number times ten to the power of the decimals: 1.5 with 3 decimals
// gives 1500, and 7 with 2 gives 700.
void TestParameterTransfer::writeScalesTheTypedDigits_data() {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");
    QTest::newRow("25.5 with 1 decimal") << 1 << "25.5" << 255;
    QTest::newRow("1.5 with multiplier 1000") << 3 << "1.5" << 1500;
    QTest::newRow("2.10 with 100") << 2 << "2.10" << 210;
    QTest::newRow("negative") << 1 << "-2.5" << -25;
    QTest::newRow("integer with 2 decimals") << 2 << "7" << 700;
    // Zeros at the end do not count as decimals: 3.500 is taken as 3.5 and sent as 35, while a
    // significant digit too many is refused in badValuesWriteNothing.
    QTest::newRow("trailing zeros beyond the decimals") << 1 << "3.500" << 35;
    QTest::newRow("no decimals") << 0 << "300" << 300;
    // 32767 is the top of a signed 16-bit word, so with one decimal 3276.7 is the largest value
    // that fits.
    QTest::newRow("largest") << 1 << "3276.7" << 32767;
}

void TestParameterTransfer::writeScalesTheTypedDigits() {
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(int, sent);
    QVERIFY2(startSim({"--set", QStringLiteral("1:16440=%1").arg(decimals)}),
             qPrintable(m_sim.error()));
    const PT::Settings s = only({"SP1"});
    const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, s, values({{"SP1", typed}}));
    QCOMPARE(r.status, Status::Sent);
    const auto reqs = m_sim.requests();
    // A write reads the decimals only of the groups it needs: one read for SP1's group, then the
    // write. A read of SP1 alone asks for both groups.
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].function, 1); // the decimals first, read each time
    QCOMPARE(reqs[0].reg, 16440);
    QCOMPARE(reqs[1].function, 6);
    QCOMPARE(reqs[1].reg, 4);
    // The signed view is compared because -25 travels as the 16-bit word 65511.
    QCOMPARE(reqs[1].signedValue, sent);
}

void TestParameterTransfer::listIsWrittenWithFunction5() {
    QVERIFY2(startSim({}), qPrintable(m_sim.error()));
    // A list value may be typed as its caption or as its number: AUT goes out as 2 and the text 1
    // as 1.
    const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, only({"ST1", "ST2"}),
                                        values({{"ST1", "AUT"}, {"ST2", "1"}}));
    QCOMPARE(r.status, Status::Sent);
    const auto w = writes(m_sim);
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].function, 5);
    QCOMPARE(w[0].reg, 244);
    QCOMPARE(w[0].value, 2);
    QCOMPARE(w[1].reg, 246);
    QCOMPARE(w[1].value, 1);
    // Nothing is scaled, so no decimals are read.
    QCOMPARE(m_sim.requests().size(), 2);
}

// The rows sit on both edges of the range 0 to 3000: 3000 and 0 pass, 3001 and -1 do not. A
// decimal such as 12.5 is refused even though it lies inside the range.
void TestParameterTransfer::rangeOfInAndDr_data() {
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("IN1 3000") << "IN1"
                              << "3000" << true;
    QTest::newRow("IN1 3001") << "IN1"
                              << "3001" << false;
    QTest::newRow("IN2 0") << "IN2"
                           << "0" << true;
    QTest::newRow("DR1 -1") << "DR1"
                            << "-1" << false;
    QTest::newRow("DR2 decimal") << "DR2"
                                 << "12.5" << false;
}

void TestParameterTransfer::rangeOfInAndDr() {
    QFETCH(QString, parameter);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QVERIFY2(startSim({}), qPrintable(m_sim.error()));
    const PT::WriteResult r =
        PT::write(*m_comm, m_port.Handle, only({parameter}), values({{parameter, typed}}));
    const auto w = writes(m_sim);
    if (accepted) {
        QCOMPARE(r.status, Status::Sent);
        QCOMPARE(w.size(), 1);
        QCOMPARE(w[0].function, 6);
        QCOMPARE(w[0].value, typed.toInt());
    } else {
        QCOMPARE(r.status, Status::Refused);
        QCOMPARE(r.refused.size(), 1);
        QVERIFY(r.refused[0].message.startsWith(parameter + ": "));
        // These parameters need no decimals, so the refusal comes before any exchange at all,
        // reads included.
        QVERIFY(m_sim.requests().isEmpty());
    }
    // Only the 3001 row compares the full message. Index 0 exists here, because a failed size
    // check above would already have left the function.
    if (typed == QLatin1String("3001"))
        QCOMPARE(r.refused[0].message, QStringLiteral("IN1: ") + PT::rangeMessage());
}

// The second column is a fragment looked for in the message. With one decimal, 4000 would become
// 40000, beyond 32767, and 2.155 has more decimals than the instrument holds. A comma is refused
// and not taken as a decimal point.
void TestParameterTransfer::badValuesWriteNothing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");
    QTest::newRow("letters") << "abc"
                             << "no es un número";
    QTest::newRow("empty") << ""
                           << "no tiene valor";
    QTest::newRow("comma") << "2,5"
                           << "coma";
    QTest::newRow("too large for 16 bits") << "4000"
                                           << "no cabe";
    QTest::newRow("too many decimals") << "2.155"
                                       << "más de 1 decimales";
}

void TestParameterTransfer::badValuesWriteNothing() {
    QFETCH(QString, typed);
    QFETCH(QString, why);
    QVERIFY2(startSim({"--set", "1:16440=1"}), qPrintable(m_sim.error()));
    // SP1 is fine and comes first in the order; SP2 is not, so neither goes out.
    const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, only({"SP1", "SP2"}),
                                        values({{"SP1", "20.0"}, {"SP2", typed}}));
    QCOMPARE(r.status, Status::Refused);
    QCOMPARE(r.refused.size(), 1);
    QCOMPARE(r.refused[0].index, int(PT::SP2));
    QVERIFY2(r.refused[0].message.contains(why), qPrintable(r.refused[0].message));
    // Only writes are ruled out here, unlike in rangeOfInAndDr: the size and decimals checks
    // depend on the instrument's decimals, which have to be read first.
    QVERIFY(writes(m_sim).isEmpty());
    QVERIFY(r.written.isEmpty());
}

void TestParameterTransfer::writesGoOutInTheirOrder() {
    QVERIFY2(startSim({"--set", "1:16440=0"}), qPrintable(m_sim.error()));
    PT::Settings s = only({"SP1", "SP2", "AL1", "AL2", "RS1", "RS2", "IN1", "IN2", "DR1", "DR2",
                           "AB1", "AB2", "ABA1", "ABA2", "ST1", "ST2"});
    PT::Values v;
    // With zero decimals the numbers 1, 2, 3 and so on go out unchanged, and all lie within the
    // range allowed for IN and DR.
    for (int i = 0; i < PT::Count; ++i)
        v[static_cast<std::size_t>(i)] = PT::isList(i) ? "ON" : QString::number(i + 1);
    int steps = 0;
    const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, s, v, [&] { ++steps; });
    QCOMPARE(r.status, Status::Sent);
    QCOMPARE(steps, PT::writeSteps(s));
    QList<int> regs, functions;
    for (const auto& w : writes(m_sim)) {
        regs << w.reg;
        functions << w.function;
    }
    // The order belongs to the transfer and not to the caller: AB1 at 28 goes out before IN1 at
    // 180, although the settings above name IN1 first. The lists come last.
    QCOMPARE(regs,
             (QList<int>{4, 6, 12, 14, 164, 166, 28, 30, 36, 38, 180, 182, 188, 190, 244, 246}));
    QCOMPARE(functions.count(5), 2);
    QCOMPARE(functions.mid(0, 14), QList<int>(14, 6));
}

void TestParameterTransfer::failedDecimalsSkipTheirGroupOnly() {
    QVERIFY2(startSim({"--set", "1:16440=1", "--fault", "1:silent,reg=16441"}),
             qPrintable(m_sim.error()));
    PT::Settings s = only({"SP1", "SP2", "IN2"});
    // Gives the second group its own register, so that the fault hits its decimals and leaves
    // those of SP1 readable.
    s.sensor2 = 16441;
    const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, s,
                                        values({{"SP1", "25.5"}, {"SP2", "30.1"}, {"IN2", "12"}}));
    // The status is Failed although two writes went out; written, failed and skipped must be
    // looked at to know what the instrument now holds.
    QCOMPARE(r.status, Status::Failed);
    QCOMPARE(r.failed, QStringList{"Sensor2"});
    // SP2 needed the multiplier that was not read; IN2 is not scaled and still goes out.
    QCOMPARE(r.skipped, QStringList{"SP2"});
    const auto w = writes(m_sim);
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].reg, 4);
    QCOMPARE(w[0].value, 255);
    QCOMPARE(w[1].reg, 182);
    QCOMPARE(w[1].value, 12);
}

// SP1 fails alone between exchanges that are answered, so the limit of two failures in a row is
// not reached. All three writes appear in the log, the unanswered one too.
void TestParameterTransfer::failedWriteLetsTheOthersGoOn() {
    QVERIFY2(startSim({"--set", "1:16440=0", "--fault", "1:silent,reg=4"}),
             qPrintable(m_sim.error()));
    const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, only({"SP1", "SP2", "AL1"}),
                                        values({{"SP1", "1"}, {"SP2", "2"}, {"AL1", "3"}}));
    QCOMPARE(r.status, Status::Failed);
    QCOMPARE(r.failed, QStringList{"SP1"});
    QCOMPARE(writes(m_sim).size(), 3);
}

// An instrument that answers nothing: the transfer gives up after two failed
// exchanges in a row instead of waiting out every parameter; what it did not
// read fails with it, what it did not write is named as not sent.
void TestParameterTransfer::silentInstrumentEndsTheTransferAfterTwoExchanges_data() {
    QTest::addColumn<bool>("writing");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

void TestParameterTransfer::silentInstrumentEndsTheTransferAfterTwoExchanges() {
    QFETCH(bool, writing);
    QVERIFY2(startSim({"--fault", "1:silent"}), qPrintable(m_sim.error()));
    PT::Settings s = only({"SP1", "AL1", "IN1", "ST1"});
    for (auto& p : s.parameters)
        p.scaled = false; // no decimals to read first
    if (writing) {
        const PT::WriteResult r = PT::write(*m_comm, m_port.Handle, s,
                                            values({{"SP1", "1"}, {"AL1", "2"}, {"IN1", "3"},
                                                    {"ST1", "ON"}}));
        QCOMPARE(r.status, Status::Failed);
        // Here written means sent, answered or not: SP1 and AL1 are counted in it and in failed as
        // well. The other two of the four are in skipped and in neither of those lists.
        QCOMPARE(r.written.size(), 2);
        QCOMPARE(r.failed.size(), 2);
        QCOMPARE(r.skipped.size(), 2);
        for (const QString& name : r.skipped)
            QVERIFY(!r.failed.contains(name));
    } else {
        const PT::ReadResult r = PT::read(*m_comm, m_port.Handle, s);
        QVERIFY(!r.ok);
        // Only the two parameters actually asked for are named; IN1 and ST1 were not tried and are
        // absent, so ok is what tells that the read is incomplete.
        QCOMPARE(r.failed, (QStringList{"SP1", "AL1"}));
    }
    QCOMPARE(m_sim.requests().size(), 2);
}

void TestParameterTransfer::writeGoesToTheGivenAddress() {
    QVERIFY2(startSim({"--address", "1", "--address", "7", "--set", "7:16440=1"}),
             qPrintable(m_sim.error()));
    const PT::WriteResult r =
        PT::write(*m_comm, m_port.Handle, only({"SP1"}, 7), values({{"SP1", "12.3"}}));
    QCOMPARE(r.status, Status::Sent);
    // Checks the decimals read as well as the write, since both must go to address 7 while address
    // 1 is also present on the line.
    for (const auto& q : m_sim.requests())
        QCOMPARE(q.address, 7);
    // QList::value gives a default request when the list is empty, so a missing write fails the
    // comparison instead of reading out of bounds.
    QCOMPARE(writes(m_sim).value(0).value, 123);
}

// The watch hears of each exchange before and after it, by name, with its outcome.
void TestParameterTransfer::watchTellsEveryExchange() {
    QVERIFY2(startSim({"--set", "1:16440=1", "--fault", "1:silent,reg=12"}),
             qPrintable(m_sim.error()));
    QStringList told;
    PT::Watch watch;
    watch.trying = [&told](const QString& name) { told << QStringLiteral("try ") + name; };
    watch.tried = [&told](const QString& name, bool answered) {
        told << name + (answered ? QStringLiteral(" ok") : QStringLiteral(" silent"));
    };
    const PT::ReadResult r = PT::read(*m_comm, m_port.Handle, only({"SP1", "AL1"}), watch);
    QVERIFY(!r.ok);
    QVERIFY(!r.cancelled);
    // One silent parameter does not end the read. Sensor and Sensor2 ask the same register here,
    // and only the name tells the two exchanges apart.
    QCOMPARE(told, (QStringList{"try SP1", "SP1 ok", "try AL1", "AL1 silent", "try Sensor",
                                "Sensor ok", "try Sensor2", "Sensor2 ok"}));
}

// A stop asked for while an exchange runs ends the transfer after it: no
// further request reaches the line, nothing more is written.
void TestParameterTransfer::cancelStopsAfterTheExchangeUnderWay_data() {
    QTest::addColumn<bool>("writing");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

void TestParameterTransfer::cancelStopsAfterTheExchangeUnderWay() {
    QFETCH(bool, writing);
    QVERIFY2(startSim({"--set", "1:16440=1"}), qPrintable(m_sim.error()));
    const PT::Settings s = only({"SP1", "IN1", "ST1"});
    bool stop = false;
    int exchanges = 0;
    PT::Watch watch;
    // Raises the stop as the second exchange ends. A third would lower it again, but the count
    // checked at the end would then no longer be 2.
    watch.tried = [&](const QString&, bool) { stop = ++exchanges == 2; };
    watch.cancelled = [&stop] { return stop; };
    const int before = int(m_sim.requests().size());
    if (writing) {
        const PT::WriteResult r = PT::write(
            *m_comm, m_port.Handle, s,
            values({{"SP1", "1.5"}, {"IN1", "3"}, {"ST1", "ON"}}), watch);
        QVERIFY(r.cancelled);
        // A cancelled write has no status of its own: it is Failed with the cancelled flag set, so
        // callers must test the flag to tell it from a line fault.
        QCOMPARE(r.status, Status::Failed);
        QCOMPARE(r.written, QList<int>{PT::SP1}); // SP1's decimals, then SP1
        QCOMPARE(writes(m_sim).size(), 1);
    } else {
        const PT::ReadResult r = PT::read(*m_comm, m_port.Handle, s, watch);
        QVERIFY(r.cancelled);
        QVERIFY(!r.ok);
    }
    QCOMPARE(exchanges, 2);
    QTest::qWait(150); // anything sent after the stop would have reached the simulator
    QCOMPARE(int(m_sim.requests().size()) - before, 2);
}

QTEST_GUILESS_MAIN(TestParameterTransfer)
#include "test_parameter_transfer.moc"
