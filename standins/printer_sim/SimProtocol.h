#pragma once
// The simulated printer's own view of s3g: checksum, command lengths and X3G splitting.
// Written apart from the host's code so that each checks the other.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace psim {

using Bytes = std::vector<uint8_t>;

uint8_t crc8(const uint8_t* data, size_t size);
inline uint8_t crc8(const Bytes& data) { return crc8(data.data(), data.size()); }

// D5, length, payload, CRC.
Bytes frame(const Bytes& payload);

// Total length (command byte included) of the command at data[0..size), or -1 when the
// command is unknown or runs past the end.
long commandLength(const uint8_t* data, size_t size);

// Splits a whole X3G file; stops at the first command that cannot be cut out.
// complete is set when the whole file was consumed.
std::vector<Bytes> splitX3G(const Bytes& file, bool* complete = nullptr);

// What a host sends for a 153: the command byte and only the last 24 argument bytes.
Bytes sentForm(const Bytes& command);

} // namespace psim
