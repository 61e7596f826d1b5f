#pragma once

#include <QByteArray>
#include <cstdint>

// s3g framing: D5, payload length, payload, CRC-8/MAXIM of the payload.
constexpr unsigned char kS3GStartByte = 0xD5;
constexpr int kS3GMaxPayload = 255;

uint8_t s3gCrcUpdate(uint8_t crc, uint8_t byte);

class S3GPacket {
public:
    void updateCrc(uint8_t byte);
    void appendBytes(const char* data, int length);
    void appendByte(uint8_t byte);
    // Empty when the payload is over 255 bytes: the length byte could not say it.
    QByteArray framed() const;

    uint8_t crc = 0;
    QByteArray payload;
};

enum class ReplyStatus {
    GenericError = 0,
    Success = 1,
    BufferOverflow = 2,
    CrcMismatch = 3,
    QueryTooBig = 4,
    Unsupported = 5,
    NoReply = 6,
    UnknownCode = 7,
    DownstreamTimeout = 8,
    ToolLockTimeout = 9,
    CancelBuild = 10,
    BuildingFromSd = 11,
    Overheat = 12,
    PacketTimeout = 13,
};

ReplyStatus toReplyStatus(uint8_t code);

struct S3GReply {
    QByteArray bytes;
    int readPos = 1;

    ReplyStatus status() const;
    bool isSuccess() const;
    int readInt16();
};

// The reply that stands for a transaction that brought nothing usable back.
S3GReply noReply();

enum class ReplyParserState { WaitStart = 0, WaitLength = 1, ReadPayload = 2, WaitCrc = 3 };

class ReplyParser {
public:
    void reset();
    // True exactly when the byte completes a reply whose CRC matches.
    bool feed(uint8_t byte);
    S3GReply reply() const;

    ReplyParserState state = ReplyParserState::WaitStart;
    int expectedLen = -1;
    int count = 0;
    QByteArray payload;
    uint8_t receivedCrc = 0;
    uint8_t crc = 0;
};
