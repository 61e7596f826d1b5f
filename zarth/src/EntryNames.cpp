/*
 * Turns mesh names into zip entry names. Bytes that are not well-formed UTF-8 become "%XX"
 * escapes. The name is then cut at a character boundary so that it fits kMaxEntryNameBytes
 * together with ".stl" and any " #N" suffix, and it is numbered until the caller's set does not
 * already hold it.
 */
#include "EntryNames.h"

#include <cstdio>

namespace LibZarth {

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t sequenceLength(const std::string& s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t n;
  // These are the bounds for the second byte. Lead bytes E0, ED, F0 and F4 narrow them to exclude
  // overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    // Bare continuation bytes, C0, C1 and F5 to FF never start a sequence.
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (d < lo || d > hi) return 0;
  }
  return n;
}

// The longest prefix of well-formed `s` of at most `room` bytes ending on a character boundary.
std::string prefixAtBoundary(const std::string& s, std::size_t room) {
  if (s.size() <= room) return s;
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

std::string wellFormedUtf8(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = sequenceLength(name, i);
    if (n == 0) {
      char escaped[4];
      // Each bad byte is escaped on its own; 0xFF, for example, becomes "%FF", and scanning
      // resumes at the next byte.
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(name[i]));
      out += escaped;
      ++i;
    } else {
      out.append(name, i, n);
      i += n;
    }
  }
  return out;
}

std::string uniqueEntryName(const std::string& meshName, std::set<std::string>& taken) {
  const std::string base = wellFormedUtf8(meshName);
  const std::string extension = ".stl";
  // The room for the name shrinks by the suffix length, so a long name keeps its suffix. If
  // "Part.stl" is taken, the next call gives "Part #2.stl".
  for (unsigned number = 1;; ++number) {
    const std::string suffix = number == 1 ? "" : " #" + std::to_string(number);
    const std::string candidate =
        prefixAtBoundary(base, kMaxEntryNameBytes - extension.size() - suffix.size()) + suffix + extension;
    if (taken.insert(candidate).second) return candidate;
  }
}

}  // namespace LibZarth
