#pragma once
// The instrument protocol's frames as pure functions: no port, no timing.
// Every request and every reply is 8 bytes: address, function code, two bytes
// (register number in a request), a 16-bit value word, and the CRC-16/MODBUS of
// the first six bytes, low byte first.

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace protocol {

constexpr int FrameSize = 8;
using Frame = std::array<quint8, FrameSize>;

// Function codes the program uses.
constexpr quint8 FnRead1 = 1;
constexpr quint8 FnRead3 = 3;
constexpr quint8 FnWrite5 = 5;
constexpr quint8 FnWrite6 = 6;

// CRC-16/MODBUS (initial 0xFFFF, reflected polynomial 0xA001, no final xor),
// table-driven, over the first count bytes.
quint16 crc16(const quint8* bytes, int count);

// The 8-byte request; value is sent as the low 16 bits of the caller's integer.
Frame buildRequest(quint8 address, quint8 function, quint16 reg, quint16 value);

// An 8-byte frame with the same layout (used by the simulator for replies).
Frame buildFrame(quint8 address, quint8 function, quint8 byte2, quint8 byte3, quint16 value);

// Writes the CRC of bytes 0..5 into bytes 6 and 7.
void sealFrame(Frame& frame);

// Bytes 4 and 5 taken as a signed 16-bit number.
qint32 signedValue(quint8 high, quint8 low);

// How a reply was judged against its request.
enum class ReplyVerdict {
    Ok,
    Missing,       // no byte arrived
    Short,         // fewer than 8 bytes: the missing ones never count as data
    Excess,        // more than 8 bytes: the line is out of step with the requests
    WrongAddress,  // byte 0 differs from the request
    WrongFunction, // byte 1 differs (an exception reply has the high bit set)
    BadCrc,        // only when the CRC is checked
};

struct ReplyCheck {
    ReplyVerdict verdict = ReplyVerdict::Missing;
    qint32 value = 0; // meaningful only when verdict is Ok
};

// Judges the bytes received for a request. With checkCrc false a reply is
// never rejected for its CRC.
ReplyCheck judgeReply(const Frame& request, const QByteArray& reply, bool checkCrc);

const char* verdictText(ReplyVerdict verdict);

QByteArray toBytes(const Frame& frame);
// Space-separated upper-case hex ("01 03 00 00 00 00 45 CA").
QByteArray hexDump(const QByteArray& bytes);

} // namespace protocol
