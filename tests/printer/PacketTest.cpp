/*
 * Checks the s3g packet layer: the CRC helper, S3GPacket framing, the mapping of every reply code
 * to a ReplyStatus, the byte-by-byte ReplyParser that yields an S3GReply, and that reply's
 * little-endian reader. The helpers feed bytes one at a time, the way a serial link delivers them,
 * and stop at the first byte the parser reports as completing a frame. Expected statuses are built
 * in the test itself rather than read back from the code under test.
 */
#include "ByteList.h"
#include "S3GPacket.h"

#include <gtest/gtest.h>

namespace {

// Folds s3gCrcUpdate over every byte from a zero start, giving the CRC that a frame's last byte
// must carry for that payload.
uint8_t crcOf(const QByteArray& data)
{
    uint8_t crc = 0;
    for (char c : data)
        crc = s3gCrcUpdate(crc, static_cast<uint8_t>(c));
    return crc;
}

// Feeds bytes until feed returns true; completedAt gets the index of the finishing byte, so a
// caller can tell whether bytes were left unread. Returns false when the data ends mid-frame or
// holds no accepted frame.
bool feedAll(ReplyParser& parser, const QByteArray& data, int* completedAt = nullptr)
{
    for (int i = 0; i < data.size(); ++i) {
        if (parser.feed(static_cast<uint8_t>(data.at(i)))) {
            if (completedAt)
                *completedAt = i;
            return true;
        }
    }
    return false;
}

} // namespace

TEST(S3GPacket, CrcCheckValueAndGetVersionFrame)
{
    // Fixes the CRC by the common check input; the frame is then the start byte 0xD5, the payload
    // length, the payload and its CRC.
    EXPECT_EQ(crcOf("123456789"), 0xA1);
    S3GPacket packet;
    packet.appendBytes("\x00\x28\x00", 3);
    EXPECT_EQ(packet.framed(), bytes({0xD5, 0x03, 0x00, 0x28, 0x00, 0xB7}));
}

TEST(S3GPacket, PayloadOver255BytesGivesNoFrame)
{
    S3GPacket packet;
    const QByteArray big(255, '\x11');
    packet.appendBytes(big.constData(), big.size());
    // 255 payload bytes still fit the one-byte length field: 1 start + 1 length + 255 + 1 CRC =
    // 258; one byte more leaves no valid frame, so framed() returns empty.
    EXPECT_EQ(packet.framed().size(), 258);
    packet.appendByte(0x11);
    EXPECT_TRUE(packet.framed().isEmpty());
}

TEST(S3GPacket, EveryResponseCodeClassifies)
{
    // Only the low seven bits pick the status, so 0x81 and 0x01 both mean Success; 0x7F alone
    // means NoReply, and 0xFF, whose low bits are 0x7F, falls to UnknownCode because it is not
    // 0x7F itself.
    for (int code = 0; code < 256; ++code) {
        const int low = code & 0x7F;
        ReplyStatus want;
        if (code == 0x7F)
            want = ReplyStatus::NoReply;
        else if (low == 0)
            want = ReplyStatus::GenericError;
        else if (low == 1 || low == 6)
            want = ReplyStatus::Success;
        else if (low >= 0x0D)
            want = ReplyStatus::UnknownCode;
        else {
            const ReplyStatus byLow[] = {ReplyStatus::GenericError,    ReplyStatus::Success,
                                         ReplyStatus::BufferOverflow,  ReplyStatus::CrcMismatch,
                                         ReplyStatus::QueryTooBig,     ReplyStatus::Unsupported,
                                         ReplyStatus::Success,         ReplyStatus::DownstreamTimeout,
                                         ReplyStatus::ToolLockTimeout, ReplyStatus::CancelBuild,
                                         ReplyStatus::BuildingFromSd,  ReplyStatus::Overheat,
                                         ReplyStatus::PacketTimeout};
            want = byLow[low];
        }
        EXPECT_EQ(toReplyStatus(static_cast<uint8_t>(code)), want) << "code " << code;
        S3GReply reply;
        reply.bytes = bytes({code});
        EXPECT_EQ(reply.isSuccess(), want == ReplyStatus::Success) << "code " << code;
    }
    // An empty reply reads as GenericError, the same as a reply whose status byte is 0.
    EXPECT_EQ(S3GReply().status(), ReplyStatus::GenericError);
    EXPECT_FALSE(S3GReply().isSuccess());
    EXPECT_EQ(noReply().status(), ReplyStatus::NoReply);
}

TEST(S3GPacket, ParserCompletesOnlyGoodFrames)
{
    ReplyParser parser;
    int at = -1;
    const QByteArray ok = bytes({0xD5, 0x01, 0x81, crcOf(bytes({0x81}))});
    ASSERT_TRUE(feedAll(parser, ok, &at));
    // Index 3 is the CRC byte, so the frame completes on its last byte and not before.
    EXPECT_EQ(at, 3);
    EXPECT_EQ(parser.reply().status(), ReplyStatus::Success);

    parser.reset();
    // A zero-length frame still completes; its empty reply has no status byte and classifies as
    // GenericError.
    ASSERT_TRUE(feedAll(parser, bytes({0xD5, 0x00, 0x00})));
    EXPECT_TRUE(parser.reply().bytes.isEmpty());
    EXPECT_EQ(parser.reply().status(), ReplyStatus::GenericError);

    // Noise first, then a frame with a wrong CRC, then a good one.
    parser.reset();
    // The bytes before 0xD5 are skipped; the frame that follows claims two payload bytes and its
    // final byte is not accepted as its CRC, so nothing completes and the parser must be back at
    // WaitStart with no expected length before the good frame arrives.
    QByteArray stream = bytes({0x00, 0x13, 0x7F, 0xD5, 0x02, 0x81, 0x05, 0x00});
    EXPECT_FALSE(feedAll(parser, stream));
    EXPECT_EQ(parser.state, ReplyParserState::WaitStart);
    EXPECT_EQ(parser.expectedLen, -1);
    const QByteArray good = bytes({0xD5, 0x03, 0x81, 0x34, 0x12, crcOf(bytes({0x81, 0x34, 0x12}))});
    ASSERT_TRUE(feedAll(parser, good));
    S3GReply reply = parser.reply();
    // readPos starts past the status byte, and readInt16 takes the low byte first: 0x34 then 0x12
    // give 0x1234.
    EXPECT_EQ(reply.readPos, 1);
    EXPECT_EQ(reply.readInt16(), 0x1234);
}

TEST(S3GPacket, ReadInt16)
{
    struct Case {
        QByteArray data;
        int value;
        int posAfter;
    };
    // Values are signed: FF FF gives -1 and 00 80 gives -32768; with one byte left it reads that
    // byte alone and advances by one, and with none it returns 0 and leaves readPos where it was.
    const Case cases[] = {{bytes({0x81, 0x34, 0x12}), 4660, 3},
                          {bytes({0x81, 0xFF, 0xFF}), -1, 3},
                          {bytes({0x81, 0x05}), 5, 2},
                          {bytes({0x81}), 0, 1},
                          {bytes({0x81, 0x00, 0x80}), -32768, 3}};
    for (const Case& c : cases) {
        S3GReply reply;
        reply.bytes = c.data;
        EXPECT_EQ(reply.readInt16(), c.value) << c.data.toHex().constData();
        EXPECT_EQ(reply.readPos, c.posAfter) << c.data.toHex().constData();
    }
    S3GReply none = noReply();
    EXPECT_EQ(none.readInt16(), 0);
}
