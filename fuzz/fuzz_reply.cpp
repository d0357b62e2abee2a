// The link's judgement of a reply: the bytes received for a request, checked
// for length, address, function code (an exception reply has its high bit
// set) and CRC. Input: a flags byte, a request's six fields when the flags ask
// for a fuzzed one, then the reply's bytes.

#include "acquisition/protocol_frame.h"
#include "fuzz_support.h"

#include <cstring>

using namespace protocol;

namespace {

Frame requestFrom(const uint8_t*& data, size_t& size, bool fuzzed) {
    if (!fuzzed || size < 6) return buildRequest(1, FnRead3, 0, 1);
    const auto word = [&](int at) { return static_cast<quint16>((data[at] << 8) | data[at + 1]); };
    const Frame request = buildRequest(data[0], data[1], word(2), word(4));
    data += 6;
    size -= 6;
    return request;
}

void checkVerdict(const Frame& request, const QByteArray& reply, bool checkCrc) {
    const ReplyCheck check = judgeReply(request, reply, checkCrc);
    fuzz::check(std::strlen(verdictText(check.verdict)) > 1, "a verdict without a text");
    const auto* b = reinterpret_cast<const quint8*>(reply.constData());
    ReplyVerdict expected = ReplyVerdict::Ok;
    if (reply.isEmpty())
        expected = ReplyVerdict::Missing;
    else if (reply.size() < FrameSize)
        expected = ReplyVerdict::Short;
    else if (reply.size() > FrameSize)
        expected = ReplyVerdict::Excess;
    else if (b[0] != request[0])
        expected = ReplyVerdict::WrongAddress;
    else if (b[1] != request[1])
        expected = ReplyVerdict::WrongFunction;
    else if (checkCrc && (b[6] | (b[7] << 8)) != crc16(b, 6))
        expected = ReplyVerdict::BadCrc;
    fuzz::check(check.verdict == expected, "a reply judged wrongly",
                QString::fromLatin1(hexDump(reply)));
    if (check.verdict == ReplyVerdict::Ok)
        fuzz::check(check.value == static_cast<qint16>((b[4] << 8) | b[5]),
                    "a reply's value read wrongly", QString::fromLatin1(hexDump(reply)));
    // Unchecked, a reply is never refused for its CRC alone.
    if (checkCrc && check.verdict == ReplyVerdict::BadCrc)
        fuzz::check(judgeReply(request, reply, false).verdict == ReplyVerdict::Ok,
                    "a reply refused for its CRC with the CRC unchecked");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = *data++;
    --size;
    const Frame request = requestFrom(data, size, (flags & 2) != 0);
    const QByteArray reply = fuzz::bytes(data, size);
    checkVerdict(request, reply, (flags & 1) != 0);
    // The same reply sealed with its right CRC is accepted when it fits the request.
    if (reply.size() == FrameSize) {
        Frame sealed{};
        std::memcpy(sealed.data(), reply.constData(), FrameSize);
        sealFrame(sealed);
        const ReplyCheck check = judgeReply(request, toBytes(sealed), true);
        const bool fits = sealed[0] == request[0] && sealed[1] == request[1];
        fuzz::check((check.verdict == ReplyVerdict::Ok) == fits, "a sealed reply judged wrongly");
    }
    const QByteArray dump = hexDump(reply);
    fuzz::check(dump.size() == (reply.isEmpty() ? 0 : reply.size() * 3 - 1), "a hex dump's length");
    return 0;
}
