/*
 * Builds, seals and judges the eight-byte frames, with a constant CRC table as the only shared
 * data. Requests go through buildRequest and buildFrame to sealFrame, while judgeReply compares
 * the answer with the frame that was sent, using the same crc16, and yields a value only when
 * every check passes.
 */
#include "acquisition/protocol_frame.h"

namespace protocol {
namespace {

constexpr std::array<quint16, 256> makeCrcTable() {
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Entry i is the CRC register after eight shifts of i: 128 reaches 1 after seven, and the
        // eighth drops that bit and leaves 0xA001.
        quint16 crc = static_cast<quint16>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001)
                            : static_cast<quint16>(crc >> 1);
        table[static_cast<size_t>(i)] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> CrcTable = makeCrcTable();

} // namespace

quint16 crc16(const quint8* bytes, int count) {
    quint16 crc = 0xFFFF;
    // Each byte is folded into the low half of crc, and the result picks the table entry that
    // replaces eight single-bit steps.
    for (int i = 0; i < count; ++i)
        crc = static_cast<quint16>(CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

void sealFrame(Frame& frame) {
    const quint16 crc = crc16(frame.data(), 6);
    frame[6] = static_cast<quint8>(crc & 0xFF);
    frame[7] = static_cast<quint8>(crc >> 8);
}

Frame buildFrame(quint8 address, quint8 function, quint8 byte2, quint8 byte3, quint16 value) {
    Frame frame{address,
                function,
                byte2,
                byte3,
                static_cast<quint8>(value >> 8),
                static_cast<quint8>(value & 0xFF),
                0,
                0};
    // The two zeros above are placeholders; the CRC can be computed only once the first six bytes
    // are final.
    sealFrame(frame);
    return frame;
}

Frame buildRequest(quint8 address, quint8 function, quint16 reg, quint16 value) {
    return buildFrame(address, function, static_cast<quint8>(reg >> 8),
                      static_cast<quint8>(reg & 0xFF), value);
}

qint32 signedValue(quint8 high, quint8 low) {
    const qint32 raw = high * 256 + low;
    // Two's complement by hand: FF FE gives 65534, then -2, while 7F FF stays 32767.
    return high > 127 ? raw - 65536 : raw;
}

ReplyCheck judgeReply(const Frame& request, const QByteArray& reply, bool checkCrc) {
    // Sizes are settled first because the checks below index up to byte 7.
    if (reply.isEmpty()) return {ReplyVerdict::Missing, 0};
    if (reply.size() < FrameSize) return {ReplyVerdict::Short, 0};
    if (reply.size() > FrameSize) return {ReplyVerdict::Excess, 0};
    const auto* bytes = reinterpret_cast<const quint8*>(reply.constData());
    if (bytes[0] != request[0]) return {ReplyVerdict::WrongAddress, 0};
    if (bytes[1] != request[1]) return {ReplyVerdict::WrongFunction, 0};
    if (checkCrc) {
        const quint16 crc = crc16(bytes, 6);
        if (bytes[6] != (crc & 0xFF) || bytes[7] != (crc >> 8)) return {ReplyVerdict::BadCrc, 0};
    }
    return {ReplyVerdict::Ok, signedValue(bytes[4], bytes[5])};
}

const char* verdictText(ReplyVerdict verdict) {
    switch (verdict) {
    case ReplyVerdict::Ok:
        return "ok";
    case ReplyVerdict::Missing:
        return "no reply";
    case ReplyVerdict::Short:
        return "short reply";
    case ReplyVerdict::Excess:
        return "more than one reply";
    case ReplyVerdict::WrongAddress:
        return "reply from another address";
    case ReplyVerdict::WrongFunction:
        return "reply with another function code";
    case ReplyVerdict::BadCrc:
        return "reply with a wrong CRC";
    }
    // Reached only by a value outside the enum, since each verdict returns above.
    return "?";
}

QByteArray toBytes(const Frame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()), FrameSize);
}

QByteArray hexDump(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper();
}

} // namespace protocol
