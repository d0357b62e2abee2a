// Frames and CRC of the instrument protocol, checked against vectors worked
// out independently (bit-by-bit CRC-16/MODBUS, not the table under test).

#include "acquisition/protocol_frame.h"
#include "acquisition/serial_link.h"

#include <QTest>

using protocol::ReplyVerdict;

// Lets QTest keep the enum in a table column: verdict_data() stores it and QFETCH in verdict()
// takes it out again by type.
Q_DECLARE_METATYPE(protocol::ReplyVerdict)

class TestProtocolFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs slots by name: a slot ending in _data fills a table, and its partner then runs
    // once per row.
    void crc16_data();
    void crc16();
    void request_data();
    void request();
    void replyValue_data();
    void replyValue();
    void verdict_data();
    void verdict();
};

void TestProtocolFrame::crc16_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint16>("crc");
    // The CRC as a number; on the wire its low byte goes first, so 0xCA45 ends the same frame in
    // request_data() as 45 CA.
    QTest::newRow("read register 0") << QByteArray::fromHex("010300000000") << quint16(0xCA45);
    QTest::newRow("value word 1") << QByteArray::fromHex("010300000001") << quint16(0x0A84);
    QTest::newRow("check value") << QByteArray("123456789") << quint16(0x4B37);
    // With no bytes to process the result is the CRC's starting value, 0xFFFF.
    QTest::newRow("nothing") << QByteArray() << quint16(0xFFFF);
}

void TestProtocolFrame::crc16() {
    QFETCH(QByteArray, bytes);
    QFETCH(quint16, crc);
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    QCOMPARE(protocol::crc16(data, int(bytes.size())), crc);
    // The link class has its own entry point for the CRC, held to the same vectors so the two
    // cannot drift apart.
    QCOMPARE(TMoviraComm::Crc16(data, int(bytes.size())), crc);
}

void TestProtocolFrame::request_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("read 0") << 1 << 3 << 0 << 0 << QByteArray("01030000000045CA");
    QTest::newRow("value word 1") << 1 << 3 << 0 << 1 << QByteArray("010300000001840A");
    QTest::newRow("-1 as FF FF") << 1 << 6 << 4 << -1 << QByteArray("01060004FFFFC9BB");
    // 70000 is 0x11170; the cast to quint16 in request() drops the top bit and leaves 0x1170, sent
    // high byte first as 11 70.
    QTest::newRow("70000: low 16 bits") << 1 << 6 << 4 << 70000 << QByteArray("010600041170C5BF");
    QTest::newRow("-250 as FF 06") << 1 << 6 << 4 << -250 << QByteArray("01060004FF0609F9");
    QTest::newRow("fn 5 at 228") << 7 << 5 << 228 << 2 << QByteArray("070500E400020C5A");
}

void TestProtocolFrame::request() {
    QFETCH(int, address);
    QFETCH(int, function);
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(QByteArray, frame);
    // The caller's integer goes out as its low 16 bits, as the public API passes it.
    const auto built = protocol::buildRequest(quint8(address), quint8(function), quint16(reg),
                                              static_cast<quint16>(value));
    // toHex() gives lowercase digits, and the expected frames are written in uppercase.
    QCOMPARE(protocol::toBytes(built).toHex().toUpper(), frame);
}

void TestProtocolFrame::replyValue_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("value");
    // The value is bytes 4 and 5, high byte first, read as signed 16 bits: 0xFF38 is 65336, and
    // 65336 - 65536 = -200.
    QTest::newRow("FF 38") << QByteArray::fromHex("01031000FF380128") << -200;
    QTest::newRow("80 00") << QByteArray::fromHex("01031000800020CA") << -32768;
    QTest::newRow("7F FF") << QByteArray::fromHex("010310007FFF217A") << 32767;
    QTest::newRow("zero") << QByteArray::fromHex("010310000000410A") << 0;
}

void TestProtocolFrame::replyValue() {
    QFETCH(QByteArray, reply);
    QFETCH(int, value);
    // Register 4096 is 0x1000, the 10 00 that each reply in the table carries after address and
    // function.
    const auto request = protocol::buildRequest(1, 3, 4096, 0);
    const auto check = protocol::judgeReply(request, reply, true);
    QCOMPARE(check.verdict, ReplyVerdict::Ok);
    QCOMPARE(check.value, value);
}

void TestProtocolFrame::verdict_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("checkCrc");
    QTest::addColumn<ReplyVerdict>("verdict");
    const QByteArray good = QByteArray::fromHex("01031000FF380128");
    QByteArray badCrc = good;
    // Changes the last CRC byte from 0x28 to 0x29. Writing to the copy detaches it, so good keeps
    // its valid CRC for the rows below.
    badCrc[7] = char(0x29);
    QTest::newRow("good") << good << true << ReplyVerdict::Ok;
    QTest::newRow("damaged CRC, checked") << badCrc << true << ReplyVerdict::BadCrc;
    QTest::newRow("damaged CRC, not checked") << badCrc << false << ReplyVerdict::Ok;
    // Two zero bytes stand where the CRC goes, giving the full eight; with the check off, the
    // address alone decides.
    QTest::newRow("other address") << QByteArray::fromHex("02031000FF38") + QByteArray(2, '\0')
                                   << false << ReplyVerdict::WrongAddress;
    // A Modbus exception sets the top bit of the function, so 03 comes back as 83. Zeros pad it to
    // eight bytes, otherwise its length would count first.
    QTest::newRow("exception") << QByteArray::fromHex("0183020000000000") << false
                               << ReplyVerdict::WrongFunction;
    QTest::newRow("nothing") << QByteArray() << true << ReplyVerdict::Missing;
    QTest::newRow("five bytes") << good.left(5) << false << ReplyVerdict::Short;
    QTest::newRow("seven bytes") << good.left(7) << false << ReplyVerdict::Short;
    // Sixteen bytes are refused even though the first eight form a valid reply.
    QTest::newRow("two replies") << good + good << true << ReplyVerdict::Excess;
}

void TestProtocolFrame::verdict() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, checkCrc);
    QFETCH(ReplyVerdict, verdict);
    const auto request = protocol::buildRequest(1, 3, 4096, 0);
    QCOMPARE(protocol::judgeReply(request, reply, checkCrc).verdict, verdict);
}

QTEST_APPLESS_MAIN(TestProtocolFrame)
#include "test_protocol_frame.moc"
