/*
 * Builds outgoing s3g frames and reads replies back byte by byte. S3GPacket folds each appended
 * payload byte into its CRC, and framed() wraps the payload with the start byte, length and that
 * CRC. ReplyParser runs a four-state machine over incoming bytes and hands out the payload as an
 * S3GReply. Its first byte is the status code, and readInt16 walks the bytes after it.
 */
#include "S3GPacket.h"

uint8_t s3gCrcUpdate(uint8_t crc, uint8_t byte)
{
    crc ^= byte;
    for (int i = 0; i < 8; ++i)
        crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
    return crc;
}

void S3GPacket::updateCrc(uint8_t byte)
{
    crc = s3gCrcUpdate(crc, byte);
}

void S3GPacket::appendBytes(const char* data, int length)
{
    for (int i = 0; i < length; ++i)
        appendByte(static_cast<uint8_t>(data[i]));
}

void S3GPacket::appendByte(uint8_t byte)
{
    payload.append(static_cast<char>(byte));
    updateCrc(byte);
}

QByteArray S3GPacket::framed() const
{
    if (payload.size() > kS3GMaxPayload)
        return QByteArray();
    QByteArray frame;
    frame.reserve(payload.size() + 3);
    frame.append(static_cast<char>(kS3GStartByte));
    // The size fits one byte after the check above; a 3-byte payload gives a 6-byte frame: start,
    // 3, the payload, CRC.
    frame.append(static_cast<char>(payload.size()));
    frame.append(payload);
    frame.append(static_cast<char>(crc));
    return frame;
}

ReplyStatus toReplyStatus(uint8_t code)
{
    if (code == 0x7F)
        return ReplyStatus::NoReply;
    // The top bit is ignored for every code but 0x7F, so 0x81 reads as Success just like 0x01.
    switch (code & 0x7F) {
    case 0x00: return ReplyStatus::GenericError;
    case 0x01:
    case 0x06: return ReplyStatus::Success;
    case 0x02: return ReplyStatus::BufferOverflow;
    case 0x03: return ReplyStatus::CrcMismatch;
    case 0x04: return ReplyStatus::QueryTooBig;
    case 0x05: return ReplyStatus::Unsupported;
    case 0x07: return ReplyStatus::DownstreamTimeout;
    case 0x08: return ReplyStatus::ToolLockTimeout;
    case 0x09: return ReplyStatus::CancelBuild;
    case 0x0A: return ReplyStatus::BuildingFromSd;
    case 0x0B: return ReplyStatus::Overheat;
    case 0x0C: return ReplyStatus::PacketTimeout;
    default: return ReplyStatus::UnknownCode;
    }
}

ReplyStatus S3GReply::status() const
{
    if (bytes.isEmpty())
        return ReplyStatus::GenericError;
    return toReplyStatus(static_cast<uint8_t>(bytes.at(0)));
}

bool S3GReply::isSuccess() const
{
    return !bytes.isEmpty() && status() == ReplyStatus::Success;
}

int S3GReply::readInt16()
{
    int low = 0;
    int high = 0;
    if (readPos < bytes.size())
        low = static_cast<uint8_t>(bytes.at(readPos++));
    if (readPos < bytes.size())
        high = static_cast<int8_t>(bytes.at(readPos++));
    return high * 256 + low;
}

S3GReply noReply()
{
    S3GReply reply;
    reply.bytes = QByteArray("\x7F\0\0\0\0\0\0\0", 8);
    return reply;
}

void ReplyParser::reset()
{
    state = ReplyParserState::WaitStart;
    expectedLen = -1;
    count = 0;
    receivedCrc = 0;
    payload.clear();
}

bool ReplyParser::feed(uint8_t byte)
{
    switch (state) {
    case ReplyParserState::WaitStart:
        if (byte == kS3GStartByte)
            state = ReplyParserState::WaitLength;
        return false;
    case ReplyParserState::WaitLength:
        expectedLen = byte;
        // Sized up front so payload bytes are stored by index; a zero length goes straight to the
        // CRC, which must then be 0.
        payload.resize(byte);
        crc = 0;
        state = byte == 0 ? ReplyParserState::WaitCrc : ReplyParserState::ReadPayload;
        return false;
    case ReplyParserState::ReadPayload:
        if (count < expectedLen) {
            payload[count] = static_cast<char>(byte);
            ++count;
            crc = s3gCrcUpdate(crc, byte);
        }
        if (count >= expectedLen)
            state = ReplyParserState::WaitCrc;
        return false;
    case ReplyParserState::WaitCrc:
        receivedCrc = byte;
        // On a match the parser stays in WaitCrc with its payload so reply() can read it, and
        // reset() is needed before the next frame; a mismatch discards the frame and waits for a
        // new start byte.
        if (byte == crc)
            return true;
        expectedLen = -1;
        count = 0;
        receivedCrc = 0;
        payload.clear();
        state = ReplyParserState::WaitStart;
        return false;
    }
    return false;
}

S3GReply ReplyParser::reply() const
{
    S3GReply result;
    result.bytes = payload;
    return result;
}
