// s3g replies as the printer sends them: the byte-wise reply parser, the reply's fields
// and the framing of the packets the program sends.
#include "FuzzSupport.h"

#include "S3GPacket.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    return 0;
}

namespace {

void readReply(S3GReply reply)
{
    reply.status();
    reply.isSuccess();
    // The fields the driver reads (version, temperatures, tool count, positions).
    for (int i = 0; i < 20 && reply.readPos <= reply.bytes.size(); ++i)
        reply.readInt16();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The bytes as one port stream: each transaction starts a fresh reply, as the
    // driver does, and takes the bytes until a reply is complete.
    ReplyParser parser;
    std::size_t i = 0;
    while (i < size) {
        parser.reset();
        bool complete = false;
        while (!complete && i < size)
            complete = parser.feed(data[i++]);
        if (!complete)
            break;
        const S3GReply reply = parser.reply();
        Fuzz::require(reply.bytes.size() == parser.expectedLen, "a reply holds the length it announced");
        uint8_t crc = 0;
        for (char c : reply.bytes)
            crc = s3gCrcUpdate(crc, static_cast<uint8_t>(c));
        Fuzz::require(crc == parser.receivedCrc, "a complete reply carries its own CRC");
        readReply(reply);
    }

    // Any payload the program frames reads back as that payload.
    S3GPacket packet;
    packet.appendBytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QByteArray frame = packet.framed();
    if (size > static_cast<std::size_t>(kS3GMaxPayload)) {
        Fuzz::require(frame.isEmpty(), "a payload over 255 bytes is not framed");
        return 0;
    }
    ReplyParser back;
    bool complete = false;
    for (char c : frame)
        complete = back.feed(static_cast<uint8_t>(c));
    Fuzz::require(complete && back.reply().bytes == packet.payload, "a framed payload reads back");
    return 0;
}
