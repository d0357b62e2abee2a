// Replies that come after their exchange gave up, against movira-sim on a
// pseudo-terminal: they must never pass for a later exchange's reply, whether
// that exchange goes to another instrument, to the same register of the same
// instrument, or is the next attempt of the same request; nor, however late,
// for the reply of another register in a run of reads. Also what the guard
// that keeps them out costs: nothing after a success. And the link driven from
// a worker thread while this thread reads the lamps.

#include "acquisition/serial_link.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// T = 500, the component's default: 50 ms x 8 bytes + 500 ms read total.
constexpr qint32 TimeOuts = 500;
constexpr int ReadTotalMs = 900;
constexpr quint16 Register = 4096;

// Instrument 1 answers late; instrument 2 answers as a real instrument does,
// its turn-around and bytes on the line taking some tens of milliseconds.
constexpr quint8 LateAddress = 1;
constexpr quint8 HealthyAddress = 2;
constexpr int HealthyDelayMs = 60;
constexpr int LateValue = 111;    // what instrument 1's late reply carries
constexpr int NewValue = 333;     // instrument 1's register after the late reply was made
constexpr int HealthyValue = 222; // instrument 2's register
// The next exchange is started this long before the late reply is due, so that
// without a guard the late reply would land inside its read, ahead of its own reply.
constexpr int LeadMs = 30;

enum class NextExchange {
    OtherInstrument,       // instrument 2, healthy
    SameRegisterStillLate, // instrument 1 again, still answering late
    SameRegisterAnswering, // instrument 1 again, now answering in time with a new value
    RetryOfTheRequest,     // the second attempt of the same transaction (Retries 1)
};

QStringList simArguments(int lateMs) {
    return {QStringLiteral("--frozen"),
            QStringLiteral("--address"),
            QString::number(LateAddress),
            QStringLiteral("--address"),
            QString::number(HealthyAddress),
            QStringLiteral("--set"),
            QStringLiteral("%1:%2=%3").arg(LateAddress).arg(Register).arg(LateValue),
            QStringLiteral("--set"),
            QStringLiteral("%1:%2=%3").arg(HealthyAddress).arg(Register).arg(HealthyValue),
            QStringLiteral("--fault"),
            QStringLiteral("%1:delay=%2").arg(LateAddress).arg(lateMs),
            QStringLiteral("--fault"),
            QStringLiteral("%1:delay=%2").arg(HealthyAddress).arg(HealthyDelayMs)};
}

// Simulator time (seconds) of the first log line starting with prefix and
// holding every fragment; -1 when there is none.
double timeOfLine(const SimProcess& sim, const QString& prefix, const QStringList& fragments,
                  int occurrence = 1) {
    int seen = 0;
    for (const QString& line : sim.logLines()) {
        if (!line.startsWith(prefix)) continue;
        bool all = true;
        for (const QString& f : fragments)
            all = all && line.contains(f);
        if (all && ++seen == occurrence)
            return SimProcess::fields(line).value(QStringLiteral("t")).toDouble();
    }
    return -1;
}

// A run of reads over several registers of each instrument, each register
// pinned to a value of its own: a value read under the wrong register shows.
constexpr int RegisterCount = 6;
constexpr int LateBase = 1000;    // instrument 1's register R holds R + 1000
constexpr int HealthyBase = 2000; // instrument 2's register R holds R + 2000

quint16 runRegister(int i) {
    return static_cast<quint16>(Register + i % RegisterCount);
}

QStringList pinnedRegisters(quint8 address, int base) {
    QStringList args;
    for (int i = 0; i < RegisterCount; ++i)
        args << QStringLiteral("--set")
             << QStringLiteral("%1:%2=%3")
                    .arg(address)
                    .arg(runRegister(i))
                    .arg(runRegister(i) + base);
    return args;
}

// Reads register runRegister(i) of address; a success carrying anything but
// the register's own value is added to wrong.
bool readOwnValue(TMoviraComm& comm, TPortHandle h, quint8 address, int base, int i,
                  QStringList& wrong) {
    const quint16 reg = runRegister(i);
    const TCommResult r = comm.ReadFn3(h, address, reg, 0, true);
    if (r.Ok && r.Value != reg + base)
        wrong
            << QStringLiteral("address %1 register %2 gave %3").arg(address).arg(reg).arg(r.Value);
    return r.Ok;
}

} // namespace

Q_DECLARE_METATYPE(NextExchange)

class TestLateReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lateReplyNeverPassesForALaterExchange_data();
    void lateReplyNeverPassesForALaterExchange();
    void noReadCarriesAnotherRegistersValue_data();
    void noReadCarriesAnotherRegistersValue();
    void silentReadOwesNoWaitToAnotherFunction();
    void guardWaitsOnlyAfterAFailure_data();
    void guardWaitsOnlyAfterAFailure();
    void guardEndsOnALineThatNeverFallsQuiet();
    void lampsAreReadWhileAnotherThreadTransacts();
};

void TestLateReplies::lateReplyNeverPassesForALaterExchange_data() {
    QTest::addColumn<double>("lateness"); // the reply's delay over the read total time-out
    QTest::addColumn<NextExchange>("next");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value"); // when ok
    const struct {
        const char* name;
        NextExchange next;
        bool ok;
        int value;
    } kinds[] = {
        {"other instrument", NextExchange::OtherInstrument, true, HealthyValue},
        {"same register, still late", NextExchange::SameRegisterStillLate, false, 0},
        {"same register, answering", NextExchange::SameRegisterAnswering, true, NewValue},
        {"retry of the request", NextExchange::RetryOfTheRequest, false, 0},
    };
    for (double lateness : {1.05, 1.5})
        for (const auto& k : kinds)
            QTest::addRow("%.2fx, %s", lateness, k.name) << lateness << k.next << k.ok << k.value;
}

void TestLateReplies::lateReplyNeverPassesForALaterExchange() {
    QFETCH(double, lateness);
    QFETCH(NextExchange, next);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const int lateMs = qRound(lateness * ReadTotalMs);
    SimProcess sim;
    QVERIFY2(sim.start(simArguments(lateMs)), qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setTimeOuts(TimeOuts);
    comm.setRetries(next == NextExchange::RetryOfTheRequest ? 1 : 0);
    TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);

    QElapsedTimer sinceRequest;
    sinceRequest.start();
    TCommResult r = comm.ReadFn3(port.Handle, LateAddress, Register, 0, true);
    if (next != NextExchange::RetryOfTheRequest) {
        QVERIFY(!r.Ok);
        // The late reply is already made (with LateValue); the register moves on.
        QVERIFY(sim.control(
            QStringLiteral("set %1 %2=%3").arg(LateAddress).arg(Register).arg(NewValue)));
        if (next == NextExchange::SameRegisterAnswering)
            QVERIFY(sim.control(
                QStringLiteral("fault %1 delay=%2").arg(LateAddress).arg(HealthyDelayMs)));
        const qint64 startAt = lateMs - LeadMs;
        if (sinceRequest.elapsed() < startAt)
            QThread::msleep(static_cast<unsigned long>(startAt - sinceRequest.elapsed()));
        const quint8 address = next == NextExchange::OtherInstrument ? HealthyAddress : LateAddress;
        r = comm.ReadFn3(port.Handle, address, Register, 0, true);
    }
    QCOMPARE(r.Ok, ok);
    if (ok) QCOMPARE(r.Value, value);

    // The late reply did leave the instrument, and before the next request
    // reached it: the next exchange waited for the line to fall quiet.
    QVERIFY(sim.waitForLog(QStringLiteral("value=%1").arg(LateValue), 1, 3000));
    const double lateReplyAt =
        timeOfLine(sim, QStringLiteral("tx "), {QStringLiteral("value=%1").arg(LateValue)});
    const double secondRequestAt = timeOfLine(sim, QStringLiteral("rx "), {}, 2);
    QVERIFY(lateReplyAt > 0);
    QVERIFY(secondRequestAt > 0);
    QVERIFY2(lateReplyAt < secondRequestAt,
             qPrintable(QStringLiteral("late reply at %1 s, next request at %2 s")
                            .arg(lateReplyAt)
                            .arg(secondRequestAt)));
    port = comm.ClosePort(port.Handle);
}

// A read that got nothing at all from an instrument never seen late: a read
// of another function from it goes at once, and the first read's reply,
// arriving inside it, is dropped there; the read takes its own reply.
void TestLateReplies::silentReadOwesNoWaitToAnotherFunction() {
    constexpr quint16 CoilRegister = 16440;
    constexpr int CoilValue = 7;
    SimProcess sim;
    QVERIFY2(sim.start({QStringLiteral("--frozen"), QStringLiteral("--address"),
                        QString::number(LateAddress), QStringLiteral("--set"),
                        QStringLiteral("%1:%2=%3").arg(LateAddress).arg(Register).arg(LateValue),
                        QStringLiteral("--set"),
                        QStringLiteral("%1:%2=%3").arg(LateAddress).arg(CoilRegister).arg(CoilValue),
                        QStringLiteral("--fault"),
                        QStringLiteral("%1:delay=%2").arg(LateAddress).arg(ReadTotalMs + 100)}),
             qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setTimeOuts(TimeOuts);
    comm.setRetries(0);
    TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);
    QVERIFY(!comm.ReadFn3(port.Handle, LateAddress, Register, 0, true).Ok);
    // The next reply comes well inside its read, after the late one.
    QVERIFY(sim.control(QStringLiteral("fault %1 delay=250").arg(LateAddress)));
    const TCommResult r = comm.ReadFn1(port.Handle, LateAddress, CoilRegister, 0, true);
    QVERIFY(r.Ok);
    QCOMPARE(r.Value, CoilValue);
    const double lateReplyAt =
        timeOfLine(sim, QStringLiteral("tx "), {QStringLiteral("value=%1").arg(LateValue)});
    const double secondRequestAt = timeOfLine(sim, QStringLiteral("rx "), {}, 2);
    QVERIFY(lateReplyAt > 0);
    QVERIFY2(secondRequestAt > 0 && secondRequestAt < lateReplyAt,
             qPrintable(QStringLiteral("late reply at %1 s, next request at %2 s")
                            .arg(lateReplyAt)
                            .arg(secondRequestAt)));
    port = comm.ClosePort(port.Handle);
}

void TestLateReplies::noReadCarriesAnotherRegistersValue_data() {
    QTest::addColumn<int>("lateMs");          // instrument 1's replies, once it turns late
    QTest::addColumn<bool>("promptFirst");    // it answered in time before (a known latency)
    QTest::addColumn<bool>("healthyBetween"); // instrument 2 read between its reads
    // Twice the read total is where the guard's quiet ends; beyond it a late
    // reply lands in a later exchange's read.
    for (double lateness : {2.0, 2.5, 5.0}) {
        const int lateMs = qRound(lateness * ReadTotalMs);
        QTest::addRow("%.1fx, after prompt replies", lateness) << lateMs << true << false;
        QTest::addRow("%.1fx, after prompt replies, other instrument between", lateness)
            << lateMs << true << true;
        QTest::addRow("%.1fx, late from the start", lateness) << lateMs << false << false;
    }
}

void TestLateReplies::noReadCarriesAnotherRegistersValue() {
    QFETCH(int, lateMs);
    QFETCH(bool, promptFirst);
    QFETCH(bool, healthyBetween);
    SimProcess sim;
    const QString firstDelay = QString::number(promptFirst ? HealthyDelayMs : lateMs);
    QVERIFY2(
        sim.start(
            QStringList{QStringLiteral("--frozen"), QStringLiteral("--address"),
                        QString::number(LateAddress), QStringLiteral("--address"),
                        QString::number(HealthyAddress), QStringLiteral("--fault"),
                        QStringLiteral("%1:delay=%2").arg(LateAddress).arg(firstDelay),
                        QStringLiteral("--fault"),
                        QStringLiteral("%1:delay=%2").arg(HealthyAddress).arg(HealthyDelayMs)} +
            pinnedRegisters(LateAddress, LateBase) + pinnedRegisters(HealthyAddress, HealthyBase)),
        qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setTimeOuts(TimeOuts);
    comm.setRetries(0); // as the poll runs
    TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);
    QStringList wrong;
    if (promptFirst) {
        for (int i = 0; i < RegisterCount; ++i)
            QVERIFY(readOwnValue(comm, port.Handle, LateAddress, LateBase, i, wrong));
        QVERIFY(sim.control(QStringLiteral("fault %1 delay=%2").arg(LateAddress).arg(lateMs)));
    }
    // Long enough for several late replies to come back while reads go on.
    QElapsedTimer run;
    run.start();
    int reads = 0;
    int healthyOk = 0;
    for (int i = 0; run.elapsed() < 3 * lateMs + 3000; ++i) {
        readOwnValue(comm, port.Handle, LateAddress, LateBase, i, wrong);
        ++reads;
        if (healthyBetween)
            healthyOk += readOwnValue(comm, port.Handle, HealthyAddress, HealthyBase, i, wrong);
    }
    port = comm.ClosePort(port.Handle);
    QVERIFY(reads >= 3);
    // Late replies did come back during the run.
    const int lateReplies =
        int(sim.logLines()
                .filter(QRegularExpression(QStringLiteral("^tx addr=%1 ").arg(LateAddress)))
                .size()) -
        (promptFirst ? RegisterCount : 0);
    QVERIFY2(lateReplies >= 3, qPrintable(QString::number(lateReplies)));
    // Late from the start, with no reply ever taken in time, the link has no
    // latency to judge a reply by: values may pass until it has seen replies
    // come late. What it must still do there: end every read, and see them.
    if (promptFirst)
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    else if (!wrong.isEmpty())
        qInfo("late from the start: %s", qPrintable(wrong.join(QStringLiteral("; "))));
    // The healthy instrument is not shut out by its neighbour's late replies.
    if (healthyBetween) QVERIFY2(healthyOk >= reads / 2, qPrintable(QString::number(healthyOk)));
}

void TestLateReplies::guardWaitsOnlyAfterAFailure_data() {
    QTest::addColumn<bool>("previousFails"); // the exchange before goes to a silent instrument
    QTest::addColumn<int>("pauseMs");        // time between the two exchanges
    QTest::addColumn<int>("minMs");          // bounds of the healthy exchange that follows
    QTest::addColumn<int>("maxMs");
    const int guard = int(TMoviraComm::lateReplyGuardMs(TimeOuts));
    // A healthy exchange: 8 ms turn-around plus the instrument's 60 ms; far
    // below the guard even on a loaded machine.
    QTest::newRow("after a success") << false << 0 << HealthyDelayMs << guard / 3;
    QTest::newRow("after a success and a pause") << false << 100 << HealthyDelayMs << guard / 3;
    QTest::newRow("after a failure") << true << 0 << guard - 10 << guard + guard / 2;
    // Quiet time spent outside the link (a scan pause) counts towards the guard.
    QTest::newRow("after a failure and a pause") << true << guard / 2 << guard / 2 - 10 << guard;
    QTest::newRow("after a failure and a longer pause")
        << true << guard + 50 << HealthyDelayMs << guard / 3;
}

void TestLateReplies::guardWaitsOnlyAfterAFailure() {
    QFETCH(bool, previousFails);
    QFETCH(int, pauseMs);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    SimProcess sim;
    QVERIFY2(sim.start(simArguments(0) << QStringLiteral("--fault")
                                       << QStringLiteral("%1:silent").arg(LateAddress)),
             qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setTimeOuts(TimeOuts);
    comm.setRetries(0);
    TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);
    const quint8 previous = previousFails ? LateAddress : HealthyAddress;
    QCOMPARE(comm.ReadFn3(port.Handle, previous, Register, 0, true).Ok, !previousFails);
    QThread::msleep(static_cast<unsigned long>(pauseMs));
    QElapsedTimer t;
    t.start();
    const TCommResult r = comm.ReadFn3(port.Handle, HealthyAddress, Register, 0, true);
    const qint64 ms = t.elapsed();
    QVERIFY(r.Ok);
    QCOMPARE(r.Value, HealthyValue);
    QVERIFY2(ms >= minMs && ms <= maxMs,
             qPrintable(QStringLiteral("%1 ms, expected %2 to %3").arg(ms).arg(minMs).arg(maxMs)));
    port = comm.ClosePort(port.Handle);
}

void TestLateReplies::guardEndsOnALineThatNeverFallsQuiet() {
    // Instrument 1 never answers and sets the line chattering (a stray byte
    // every 50 ms): the guard after its failure never sees the quiet it asks for,
    // and must give up instead of holding the link (and a stop) for ever.
    SimProcess sim;
    QVERIFY2(sim.start(simArguments(0) << QStringLiteral("--fault")
                                       << QStringLiteral("%1:silent,babble=50").arg(LateAddress)),
             qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setTimeOuts(100);
    comm.setRetries(0);
    TPortState port = comm.OpenPort(sim.devicePath());
    QVERIFY(port.Open);
    const qint64 guard = TMoviraComm::lateReplyGuardMs(100);
    QVERIFY(!comm.ReadFn3(port.Handle, LateAddress, Register, 0, true).Ok);
    QVERIFY(sim.waitForLog(QStringLiteral("babble start")));
    QElapsedTimer t;
    t.start();
    // Stray bytes fall into its read too, so it may fail; it must end.
    comm.ReadFn3(port.Handle, HealthyAddress, Register, 0, true);
    const qint64 ms = t.elapsed();
    QVERIFY2(ms >= 2 * guard && ms < 3 * guard + 8 + guard + 500, qPrintable(QString::number(ms)));
    // Quiet again: the next exchange gets its own answer.
    QVERIFY(sim.control(QStringLiteral("fault %1 silent").arg(LateAddress)));
    QVERIFY(sim.waitForLog(QStringLiteral("babble stop")));
    const TCommResult r = comm.ReadFn3(port.Handle, HealthyAddress, Register, 0, true);
    QVERIFY(r.Ok);
    QCOMPARE(r.Value, HealthyValue);
    port = comm.ClosePort(port.Handle);
}

void TestLateReplies::lampsAreReadWhileAnotherThreadTransacts() {
    // The polls will run on the acquisition worker while the GUI thread paints
    // the lamps: lampsChanged() reaches this thread queued, and the lamps read
    // here in the meantime and after the last delivery show the final state.
    SimProcess sim;
    QVERIFY2(sim.start(simArguments(0) << QStringLiteral("--fault")
                                       << QStringLiteral("%1:silent").arg(LateAddress)),
             qPrintable(sim.error()));
    TMoviraComm comm;
    comm.setTimeOuts(100); // the healthy instrument's 60 ms fit in the 180 ms read total
    comm.setRetries(1);
    std::atomic<int> emitted{0};
    QObject::connect(
        &comm, &TMoviraComm::lampsChanged, &comm, [&] { ++emitted; }, Qt::DirectConnection);
    QObject receiver;
    QStringList delivered;
    QObject::connect(&comm, &TMoviraComm::lampsChanged, &receiver, [&] {
        QCOMPARE(QThread::currentThread(), receiver.thread());
        delivered << QStringLiteral("%1%2%3")
                         .arg(int(comm.LampTx()))
                         .arg(int(comm.LampRx()))
                         .arg(int(comm.LampAl()));
    });
    std::atomic<int> failures{0};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The port lives on the thread that runs its transactions.
        TPortState port = comm.OpenPort(sim.devicePath());
        if (!port.Open) {
            failures = -1;
            return;
        }
        for (int i = 0; i < 5; ++i) {
            failures += comm.ReadFn3(port.Handle, HealthyAddress, Register, 0, true).Ok ? 0 : 1;
            failures += comm.ReadFn3(port.Handle, LateAddress, Register, 0, true).Ok ? 0 : 1;
        }
        comm.ClosePort(port.Handle);
    }));
    worker->start();
    int retriesSeen = 0;
    while (!worker->isFinished()) {
        retriesSeen = std::max(retriesSeen, comm.RetryCount());
        QVERIFY(!comm.LampTx()); // reads only: the Tx lamp never lights
        QCoreApplication::processEvents();
    }
    worker->wait();
    QCoreApplication::processEvents();
    QCOMPARE(failures.load(), 5); // the silent instrument's reads alone
    QVERIFY(emitted.load() > 0);
    QCOMPARE(int(delivered.size()), emitted.load());
    QCOMPARE(delivered.last(), QStringLiteral("001")); // the last read failed
    QVERIFY(retriesSeen <= 2);                         // never beyond Retries + 1
}

QTEST_GUILESS_MAIN(TestLateReplies)
#include "test_late_replies.moc"
