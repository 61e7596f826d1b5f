/*
 * Checks and cuts s3g traffic the way the simulated printer sees it. crc8 and frame build the wire
 * form D5, length, payload, checksum. commandLength works out how long one command is from its
 * first byte: actionArgs handles bytes 128 and up, queryArgs handles the rest, and textEnd finds
 * zero-ended text. splitX3G cuts a whole file with commandLength, and sentForm shortens a 153 to
 * what a host actually puts on the line.
 */
#include "SimProtocol.h"

namespace psim {

// A bitwise checksum fed lowest bit first. The register starts at 0, so an empty payload gives 0.
uint8_t crc8(const uint8_t* data, size_t size)
{
    uint8_t c = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((c ^ b) & 1) != 0;
            c >>= 1;
            if (mix)
                c ^= 0x8C;
            b >>= 1;
        }
    }
    return c;
}

Bytes frame(const Bytes& payload)
{
    Bytes out;
    out.reserve(payload.size() + 3);
    out.push_back(0xD5);
    // The size is cast to one byte, so only payloads of up to 255 bytes get an exact length byte.
    out.push_back(static_cast<uint8_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    out.push_back(crc8(payload));
    return out;
}

namespace {

// Argument bytes of a command, or -1. a(i) is argument i or -1 beyond the end.
struct Args {
    // The operator skips data[0], the command byte. With size 3, a(0) is data[1], a(1) is data[2]
    // and a(2) is -1.
    const uint8_t* data;
    size_t size;
    int operator()(size_t i) const { return i + 1 < size ? data[i + 1] : -1; }
};

// Looks for the zero at arguments fixed through fixed+window-1. It returns how many arguments
// there are up to and including that zero, or -1 if the bytes run out or no zero is found. For
// example, with fixed 4 and the zero at argument 6, it returns 7.
long textEnd(const Args& a, int fixed, int window)
{
    for (int i = 0; i < window; ++i) {
        const int b = a(static_cast<size_t>(fixed + i));
        if (b < 0)
            return -1;
        if (b == 0)
            return fixed + i + 1;
    }
    return -1;
}

long actionArgs(const Args& a, uint8_t c)
{
    static const int fixedLengths[] = {
        // 128 .. 158; -1 not accepted, -2 computed
        -1, 16, 20, 7, 7, 4, 1, 5, -2, 1, -1, 24, 20, 5, 25, 1, 1, 2, 5, 5, 4, -2, 2, 1, 1, -2, 1, 31, 1, -1, 4};
    if (c < 128 || c > 158)
        return -1;
    // The table is indexed from 128. Entries of -2 mark 136, 149 and 153, whose lengths depend on
    // their arguments.
    const int fixed = fixedLengths[c - 128];
    if (fixed >= 0 || fixed == -1)
        return fixed;
    if (c == 149)
        return textEnd(a, 4, 21); // gpx writes 20 characters and the zero
    if (c == 153)
        return textEnd(a, 4, 225);
    // 136 tool action
    const int tool = a(0);
    const int sub = a(1);
    if (tool < 0 || sub < 0)
        return -1;
    if (sub == 3 || sub == 31)
        return 5;
    if (sub == 12 || sub == 13)
        return 4;
    // For these sub-codes, a(2) counts the extra bytes that follow. Sub 4 with a(2)=2 gives 5
    // arguments.
    if (sub == 1 || (sub >= 4 && sub <= 11) || sub == 14 || sub == 15) {
        const int n = a(2);
        return n < 0 ? -1 : 3 + n;
    }
    return -1;
}

long queryArgs(const Args& a, uint8_t c)
{
    switch (c) {
    case 0:
    case 20: return 2;
    case 1: case 2: case 3: case 4: case 7: case 8: case 11: case 15: case 17: case 21: return 0;
    case 12: return 3;
    case 13: {
        const int n = a(2);
        return n < 0 ? -1 : 3 + n;
    }
    case 14: return textEnd(a, 0, 13);
    case 16: return textEnd(a, 0, 255);
    case 18:
    case 22: return 1;
    case 10: {
        const int tool = a(0);
        const int sub = a(1);
        if (tool < 0 || sub < 0)
            return -1;
        if (sub == 0 || sub == 2 || sub == 22 || sub == 30 || (sub >= 32 && sub <= 37))
            return 2;
        if (sub == 25)
            return 5;
        // Here a(4) counts the data bytes after the five fixed arguments.
        if (sub == 26) {
            const int n = a(4);
            return n < 0 ? -1 : 5 + n;
        }
        return -1;
    }
    default: return -1;
    }
}

} // namespace

long commandLength(const uint8_t* data, size_t size)
{
    if (size == 0)
        return -1;
    const Args a{data, size};
    const uint8_t c = data[0];
    const long args = c >= 0x80 ? actionArgs(a, c) : queryArgs(a, c);
    // If the arguments are unknown or the command is cut short, the result is -1. For example,
    // query 12 with size 3 needs 4 bytes, so it gives -1.
    if (args < 0 || static_cast<size_t>(args) + 1 > size)
        return -1;
    return args + 1;
}

std::vector<Bytes> splitX3G(const Bytes& file, bool* complete)
{
    std::vector<Bytes> out;
    size_t pos = 0;
    while (pos < file.size()) {
        const long n = commandLength(file.data() + pos, file.size() - pos);
        if (n < 0)
            break;
        out.emplace_back(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos) + n);
        pos += static_cast<size_t>(n);
    }
    // An empty file gives no commands, and complete is still true.
    if (complete)
        *complete = pos == file.size();
    return out;
}

Bytes sentForm(const Bytes& command)
{
    // Only a 153 longer than 25 bytes changes. A 40-byte one keeps its first byte plus the last
    // 24, which makes 25 bytes.
    if (command.empty() || command[0] != 153 || command.size() <= 25)
        return command;
    Bytes out{command[0]};
    out.insert(out.end(), command.end() - 24, command.end());
    return out;
}

} // namespace psim
