// TMoviraComm's exchanges over an in-memory line (ScriptedLine) instead of a
// pseudo-terminal: what a reply must be to be taken, the read's total and
// interval time-outs, attempts and their events, and the late-reply guard.
// The line keeps real time, so the timings are the link's own.

#include "acquisition/protocol_frame.h"
#include "acquisition/serial_link.h"
#include "support/scripted_line.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using Reply = ScriptedLine::Reply;
Q_DECLARE_METATYPE(QList<ScriptedLine::Reply>)

namespace {

// The base time-out of these tests: read interval 20 ms, read total and
// late-reply guard 360 ms; a silent attempt ends 8 + 360 + 3 ms after its request.
constexpr qint32 TimeOuts = 200;
constexpr int SilentAttemptMs = 8 + 360;
constexpr int GuardMs = 360;

constexpr quint8 Address = 7;
constexpr quint16 Register = 4096;

// A reply frame with a valid CRC.
QByteArray frame(quint8 address, quint8 function, qint16 value) {
    return protocol::toBytes(protocol::buildFrame(address, function, 0x10, 0x00, quint16(value)));
}
QByteArray answer(qint16 value) {
    return frame(Address, protocol::FnRead3, value);
}
QByteArray withBadCrc(QByteArray bytes) {
    bytes[7] = char(bytes[7] ^ 0x5A);
    return bytes;
}

// The events of a transaction: "R1" for OnRetries with RetryCount 1, "F" for OnFallaComm.
void attachEvents(TMoviraComm& comm, QStringList& events) {
    comm.OnRetries = [&events](TMoviraComm* c) {
        events << QStringLiteral("R%1").arg(c->RetryCount());
    };
    comm.OnFallaComm = [&events](TMoviraComm*) { events << QStringLiteral("F"); };
}

} // namespace

class TestLinkExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void transactions_data();
    void transactions();
    void requestFrames_data();
    void requestFrames();
    void lateReplyIsDroppedByTheGuard();
    void noGuardAfterASuccess();
    void staleBytesAreNotTakenForTheReply();
    void closedLineFailsAtOnce();
    void closePortLeavesADeviceItDidNotOpen();

private:
    // A fresh link and line for every case, so that no guard carries over.
    std::unique_ptr<TMoviraComm> m_comm;
    std::unique_ptr<ScriptedLine> m_line;
    QStringList m_events;
};

void TestLinkExchange::init() {
    m_comm = std::make_unique<TMoviraComm>();
    m_comm->setTimeOuts(TimeOuts);
    m_comm->setRetries(0);
    m_events.clear();
    attachEvents(*m_comm, m_events);
    m_line = std::make_unique<ScriptedLine>();
    QVERIFY(m_line->open(QIODevice::ReadWrite | QIODevice::Unbuffered));
}

void TestLinkExchange::transactions_data() {
    QTest::addColumn<QList<Reply>>("replies"); // one per attempt
    QTest::addColumn<int>("retries");
    QTest::addColumn<bool>("checkCrc");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("minMs"); // bounds of the transaction's time
    QTest::addColumn<int>("maxMs");

    const QStringList success{"R0"};
    const QStringList failure{"R1", "R0", "F"};
    const int quick = SilentAttemptMs - 150; // well before a silent attempt ends
    const int silent = SilentAttemptMs + 250;
    QTest::newRow("answers") << QList<Reply>{{answer(-200), 0, 0}} << 0 << true << true << -200
                             << success << 8 << quick;
    QTest::newRow("answers late but within the total")
        << QList<Reply>{{answer(32767), 250, 0}} << 0 << true << true << 32767 << success << 250
        << silent;
    QTest::newRow("bytes spaced within the interval")
        << QList<Reply>{{answer(-32768), 0, 4}} << 0 << true << true << -32768 << success << 7 * 4
        << quick;
    QTest::newRow("stays silent") << QList<Reply>{} << 0 << true << false << 0 << failure
                                  << SilentAttemptMs << silent;
    QTest::newRow("answers after the total") << QList<Reply>{{answer(1), 900, 0}} << 0 << true
                                             << false << 0 << failure << SilentAttemptMs << silent;
    QTest::newRow("answers short: ends at the interval")
        << QList<Reply>{{answer(1).left(5), 0, 0}} << 0 << true << false << 0 << failure << 8 + 20
        << quick;
    QTest::newRow("a gap beyond the interval cuts the reply")
        << QList<Reply>{{answer(1), 0, 60}} << 0 << true << false << 0 << failure << 8 + 20
        << quick;
    QTest::newRow("bad CRC") << QList<Reply>{{withBadCrc(answer(5)), 0, 0}} << 0 << true << false
                             << 0 << failure << 8 << quick;
    QTest::newRow("bad CRC, CRC not checked") << QList<Reply>{{withBadCrc(answer(5)), 0, 0}} << 0
                                              << false << true << 5 << success << 8 << quick;
    QTest::newRow("another address")
        << QList<Reply>{{frame(Address + 1, protocol::FnRead3, 5), 0, 0}} << 0 << true << false << 0
        << failure << 8 << quick;
    QTest::newRow("exception reply")
        << QList<Reply>{{frame(Address, protocol::FnRead3 | 0x80, 2), 0, 0}} << 0 << true << false
        << 0 << failure << 8 << quick;
    QTest::newRow("two replies at once") << QList<Reply>{{answer(5) + answer(5), 0, 0}} << 0 << true
                                         << false << 0 << failure << 8 << quick;
    // The second attempt waits out the guard after the silent first one.
    QTest::newRow("silent once, then answers")
        << QList<Reply>{{}, {answer(42), 0, 0}} << 1 << true << true << 42
        << QStringList{"R1", "R0"} << SilentAttemptMs + GuardMs << SilentAttemptMs + GuardMs + 300;
    QTest::newRow("every attempt fails")
        << QList<Reply>{{answer(1).left(3), 0, 0}, {}, {withBadCrc(answer(1)), 0, 0}} << 2 << true
        << false << 0 << QStringList{"R1", "R2", "R3", "R0", "F"} << SilentAttemptMs + 2 * GuardMs
        << SilentAttemptMs + 2 * GuardMs + 400;
}

void TestLinkExchange::transactions() {
    QFETCH(QList<Reply>, replies);
    QFETCH(int, retries);
    QFETCH(bool, checkCrc);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(QStringList, events);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    ScriptedLine& line = *m_line;
    for (const Reply& r : replies)
        line.answer(r);
    m_comm->setRetries(retries);
    QElapsedTimer t;
    t.start();
    const TCommResult r = m_comm->ReadFn3(&line, Address, Register, 1, checkCrc);
    const qint64 ms = t.elapsed();

    QCOMPARE(r.Ok, ok);
    if (ok) QCOMPARE(r.Value, value);
    QCOMPARE(m_events, events);
    QCOMPARE(line.requests().size(), retries + 1);
    QVERIFY2(ms >= minMs && ms <= maxMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    QCOMPARE(m_comm->LampAl(), !ok);
    QVERIFY(!m_comm->LampTx() && !m_comm->LampRx());
    QCOMPARE(m_comm->RetryCount(), 0);
}

void TestLinkExchange::requestFrames_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("read 3") << 3 << 1 << 0 << 1 << QByteArray::fromHex("010300000001840A");
    QTest::newRow("read 1") << 1 << 7 << 0x4038 << 0 << QByteArray::fromHex("070140380000A861");
    QTest::newRow("write 6, negative value as its low word")
        << 6 << 2 << 0x1001 << -200 << QByteArray::fromHex("02061001FF389CDB");
    QTest::newRow("write 5") << 5 << 3 << 0x0102 << 2 << QByteArray::fromHex("030501020002EDD5");
}

void TestLinkExchange::requestFrames() {
    QFETCH(int, function);
    QFETCH(int, address);
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(QByteArray, request);
    const auto a = quint8(address);
    const auto r = quint16(reg);
    const auto v = quint16(value);
    m_line->answer({frame(a, quint8(function), 0), 0, 0});
    const TCommResult result = function == 3   ? m_comm->ReadFn3(m_line.get(), a, r, v, false)
                               : function == 1 ? m_comm->ReadFn1(m_line.get(), a, r, v, false)
                               : function == 6 ? m_comm->WriteFn6(m_line.get(), a, r, v, false)
                                               : m_comm->WriteFn5(m_line.get(), a, r, v, false);
    QVERIFY(result.Ok);
    QVERIFY(!m_line->requests().isEmpty());
    QCOMPARE(m_line->requests().last().toHex(' '), request.toHex(' '));
}

void TestLinkExchange::lateReplyIsDroppedByTheGuard() {
    // The first reply comes after its exchange gave up, while the next
    // transaction is due: the guard must drop it, not hand it out as the
    // next reply.
    const int lateMs = SilentAttemptMs + 150;
    m_line->answer({answer(111), lateMs, 0});
    m_line->answer({answer(222), 0, 0});
    QElapsedTimer t;
    t.start();
    QVERIFY(!m_comm->ReadFn3(m_line.get(), Address, Register, 1, true).Ok);
    const TCommResult second = m_comm->ReadFn3(m_line.get(), Address, Register, 1, true);
    QVERIFY(second.Ok);
    QCOMPARE(second.Value, 222);
    // The second request went out only once the line had been quiet for the
    // guard after the late reply.
    QVERIFY2(t.elapsed() >= lateMs + GuardMs, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(m_line->requests().size(), 2);
    QCOMPARE(m_line->bytesPending(), 0);
}

void TestLinkExchange::noGuardAfterASuccess() {
    m_line->answer({answer(1), 0, 0});
    m_line->answer({answer(2), 0, 0});
    QVERIFY(m_comm->ReadFn3(m_line.get(), Address, Register, 1, true).Ok);
    QElapsedTimer t;
    t.start();
    QCOMPARE(m_comm->ReadFn3(m_line.get(), Address, Register, 1, true).Value, 2);
    QVERIFY2(t.elapsed() < GuardMs - 100, qPrintable(QString::number(t.elapsed())));
}

void TestLinkExchange::staleBytesAreNotTakenForTheReply() {
    // A whole valid frame already waiting before the request is discarded.
    m_line->inject(answer(999), 0);
    QTest::qSleep(5);
    m_line->answer({answer(7), 0, 0});
    const TCommResult r = m_comm->ReadFn3(m_line.get(), Address, Register, 1, true);
    QVERIFY(r.Ok);
    QCOMPARE(r.Value, 7);
}

void TestLinkExchange::closedLineFailsAtOnce() {
    ScriptedLine closed;
    QElapsedTimer t;
    t.start();
    QVERIFY(!m_comm->ReadFn3(&closed, Address, Register, 1, true).Ok);
    QVERIFY2(t.elapsed() < 100, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(m_events, (QStringList{"R1", "R0", "F"}));
    QVERIFY(closed.requests().isEmpty());
}

void TestLinkExchange::closePortLeavesADeviceItDidNotOpen() {
    auto line = std::make_unique<ScriptedLine>();
    QVERIFY(line->open(QIODevice::ReadWrite));
    const TPortState s = m_comm->ClosePort(line.get());
    QVERIFY(!s.Open);
    QCOMPARE(s.Handle, InvalidPortHandle);
    QVERIFY(!line->isOpen()); // closed, and still ours to delete
}

QTEST_GUILESS_MAIN(TestLinkExchange)
#include "test_link_exchange.moc"
