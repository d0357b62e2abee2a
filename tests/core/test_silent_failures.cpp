// What a silent failure (no byte at all from an address never seen late)
// asks of the requests after it, and which frames it lets a read drop.
#include "acquisition/protocol_frame.h"
#include "acquisition/silent_failures.h"

#include <QTest>

namespace {

constexpr quint8 Fn1 = protocol::FnRead1;
constexpr quint8 Fn3 = protocol::FnRead3;
constexpr qint64 GuardMs = 900;
constexpr qint64 FailedAt = 1000; // the silent attempt on address 1, function 3, ended

// Builds a frame as it would arrive on the line. With goodCrc false, one byte is inverted after
// the frame is complete, so contents and checksum no longer agree.
QByteArray frame(quint8 address, quint8 function, bool goodCrc = true) {
    protocol::Frame f = protocol::buildFrame(address, function, 0, 2, 25);
    if (!goodCrc) f[7] ^= 0xFF;
    return protocol::toBytes(f);
}

} // namespace

// Both tests start from a fresh SilentFailures holding one failure, of address 1 and function 3 at
// 1000 ms with a 900 ms guard. One asks how long the next request must wait, the other whether
// received bytes may be discarded as a late reply.
class TestSilentFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whoWaits_data();
    void whoWaits();
    void whichFramesAreDropped_data();
    void whichFramesAreDropped();
};

void TestSilentFailures::whoWaits_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("function");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<bool>("passing");
    QTest::addColumn<qint64>("until");
    // At 1010 the guard, which ends at 1000 + 900 = 1900, is still running.
    const qint64 soon = FailedAt + 10;
    // The last column is the moment to wait for, here 1900, and -1 means the request need not
    // wait.
    QTest::newRow("same request") << 1 << int(Fn3) << soon << true << FailedAt + GuardMs;
    QTest::newRow("same address, other function") << 1 << int(Fn1) << soon << true << qint64(-1);
    QTest::newRow("same address, a write")
        << 1 << int(protocol::FnWrite6) << soon << true << qint64(-1);
    // Same request as the function 1 row above, but with passing false it has to wait until 1900
    // too.
    QTest::newRow("same address, other function, no pass left")
        << 1 << int(Fn1) << soon << false << FailedAt + GuardMs;
    QTest::newRow("another address") << 2 << int(Fn1) << soon << true << FailedAt + GuardMs;
    // The end is exclusive: at exactly 1900 there is nothing left to wait for.
    QTest::newRow("once the guard is over")
        << 1 << int(Fn3) << FailedAt + GuardMs << true << qint64(-1);
}

void TestSilentFailures::whoWaits() {
    QFETCH(int, address);
    QFETCH(int, function);
    QFETCH(qint64, at);
    QFETCH(bool, passing);
    QFETCH(qint64, until);
    SilentFailures silent;
    QVERIFY(silent.empty());
    silent.note(1, Fn3, FailedAt, GuardMs);
    QCOMPARE(silent.guardUntil(quint8(address), quint8(function), at, passing), until);
    // After forget() the same question must give -1 in every row, including those that had to
    // wait.
    silent.forget();
    QCOMPARE(silent.guardUntil(quint8(address), quint8(function), at, passing), qint64(-1));
}

void TestSilentFailures::whichFramesAreDropped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("requestFunction");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<bool>("dropped");
    // 1500 lies inside the guard, so in the rows using it a refusal to drop comes from the frame
    // or the request, not from the time.
    const qint64 soon = FailedAt + 500;
    QTest::newRow("the silent read's late reply, in another function's read")
        << frame(1, Fn3) << int(Fn1) << soon << true;
    // The stray frame comes first in the buffer, and the good reply behind it does not stop it
    // from being recognised.
    QTest::newRow("followed by the reply itself")
        << frame(1, Fn3) + frame(1, Fn1) << int(Fn1) << soon << true;
    QTest::newRow("a reply like the request's own") << frame(1, Fn1) << int(Fn1) << soon << false;
    // A late reply with the request's own function cannot be told from the real answer, so it is
    // kept.
    QTest::newRow("the same function as the request")
        << frame(1, Fn3) << int(Fn3) << soon << false;
    QTest::newRow("broken CRC") << frame(1, Fn3, false) << int(Fn1) << soon << false;
    // Five bytes are not a whole frame, so nothing can be judged yet and nothing is dropped.
    QTest::newRow("half a frame") << frame(1, Fn3).left(5) << int(Fn1) << soon << false;
    QTest::newRow("an address that never failed") << frame(3, Fn3) << int(Fn1) << soon << false;
    // 1000 + 5 x 900 = 5500: the note of a failure does not justify dropping frames for good.
    QTest::newRow("long after") << frame(1, Fn3) << int(Fn1) << FailedAt + 5 * GuardMs << false;
}

void TestSilentFailures::whichFramesAreDropped() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, requestFunction);
    QFETCH(qint64, at);
    QFETCH(bool, dropped);
    SilentFailures silent;
    silent.note(1, Fn3, FailedAt, GuardMs);
    QCOMPARE(silent.isStrayFrame(bytes, 1, quint8(requestFunction), at), dropped);
}

QTEST_GUILESS_MAIN(TestSilentFailures)
#include "test_silent_failures.moc"
