/*
 * Walks the file as a command byte followed by argument bytes. next() skips the previous command's
 * len argument bytes, reads the command byte and sets len from a per-code table. Text commands and
 * count-prefixed commands are measured from the data itself. An unknown code, or arguments running
 * past the end, makes next() return false, which ends streaming.
 */
#include "X3GReader.h"

int X3GReader::byteAt(int offset) const
{
    const int index = pos + offset;
    return index < data.size() ? static_cast<uint8_t>(data.at(index)) : -1;
}

bool X3GReader::setLength(int length)
{
    // A command whose arguments would run past the data is refused rather than cut short.
    if (pos + length > data.size())
        return false;
    len = length;
    return true;
}

bool X3GReader::textLength(int fixed, int window)
{
    // The length covers the fixed bytes, the text and its zero: with fixed 4 and the zero as the
    // sixth text byte, the length is 4 + 5 + 1 = 10. If no zero lies inside the window, or the
    // data ends first, the command is refused.
    for (int i = 0; i < window; ++i) {
        const int b = byteAt(fixed + i);
        if (b < 0)
            return false;
        if (b == 0)
            return setLength(fixed + i + 1);
    }
    return false;
}

bool X3GReader::next()
{
    pos += len;
    len = 0;
    if (pos >= data.size())
        return false;
    cmd = static_cast<uint8_t>(data.at(pos));
    ++pos;
    // Codes from 0x80 up use the action table; lower codes use the query table.
    return cmd >= 0x80 ? actionLength() : queryLength();
}

QByteArray X3GReader::arguments() const
{
    // This applies only to code 153: an argument run of 40 bytes sends its last 24 bytes, starting
    // at pos + 16, which still end with the terminating zero.
    if (cmd == 153 && len > kBuildNameSentBytes)
        return data.mid(pos + len - kBuildNameSentBytes, kBuildNameSentBytes);
    return data.mid(pos, len);
}

bool X3GReader::actionLength()
{
    switch (cmd) {
    case 129: return setLength(16);
    case 130:
    case 140: return setLength(20);
    case 131:
    case 132: return setLength(7);
    case 133: return setLength(4);
    case 134: return setLength(1);
    case 135: return setLength(5);
    case 136: return toolActionLength();
    case 137: return setLength(1);
    case 139: return setLength(24);
    case 141: return setLength(5);
    case 142: return setLength(25);
    case 143:
    case 144: return setLength(1);
    case 145: return setLength(2);
    case 146:
    case 147: return setLength(5);
    case 148: return setLength(4);
    case 149: return textLength(4, kMessageTextBytes);
    case 150: return setLength(2);
    case 151:
    case 152: return setLength(1);
    case 153: return textLength(4, kBuildNameTextBytes);
    case 154: return setLength(1);
    case 155: return setLength(31);
    case 156: return setLength(1);
    case 158: return setLength(4);
    default: return false;
    }
}

bool X3GReader::toolActionLength()
{
    // Byte 0 and the sub-code at byte 1 must both exist. For the counted sub-codes, byte 2 holds
    // the payload size, so a count of 2 gives 3 + 2 = 5 bytes.
    const int sub = byteAt(1);
    if (byteAt(0) < 0 || sub < 0)
        return false;
    switch (sub) {
    case 3:
    case 31: return setLength(5);
    case 12:
    case 13: return setLength(4);
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15: {
        const int count = byteAt(2);
        return count >= 0 && setLength(3 + count);
    }
    default: return false;
    }
}

bool X3GReader::queryLength()
{
    switch (cmd) {
    case 0:
    case 20: return setLength(2);
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 11:
    case 15:
    case 17:
    case 21: return setLength(0);
    case 10: return toolQueryLength();
    case 12: return setLength(3);
    case 13: {
        const int count = byteAt(2);
        return count >= 0 && setLength(3 + count);
    }
    // The text, zero included, must end within 13 bytes; code 16 allows up to 255.
    case 14: return textLength(0, 13);
    case 16: return textLength(0, 255);
    case 18:
    case 22: return setLength(1);
    default: return false;
    }
}

bool X3GReader::toolQueryLength()
{
    const int sub = byteAt(1);
    if (byteAt(0) < 0 || sub < 0)
        return false;
    switch (sub) {
    case 0:
    case 2:
    case 22:
    case 30:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37: return setLength(2);
    case 25: return setLength(5);
    case 26: {
        // Here the count sits at byte 4, after a 5-byte header: a count of 10 gives 15 bytes.
        const int count = byteAt(4);
        return count >= 0 && setLength(5 + count);
    }
    default: return false;
    }
}
