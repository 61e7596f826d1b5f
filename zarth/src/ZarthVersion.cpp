/*
 * Gives the current bundle format version and parses a version back out of a namespace string. The
 * four numbers come from the last fields separated by dots, the final one possibly after a '/'.
 * Each field is read by leadingNumber, which clamps instead of overflowing.
 */
#include "zarth/ZarthVersion.h"

#include <cctype>
#include <cstdint>

namespace LibZarth {

const char* const kZarthNamespace = "http://fabrikor.invalid/ns/zarth.0.1.1.1";

namespace {

// atoi without its undefined overflow: leading blanks, a sign, decimal digits.
std::int32_t leadingNumber(const std::string& text) {
  // Examples: "12abc" gives 12, " -7" gives -7, "x" or "" gives 0, and "99999999999" gives
  // INT32_MAX.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT32_MAX + 1 keeps value within int64 however many digits follow. After
    // negation, that cap still lets "-2147483648" clamp exactly to INT32_MIN.
    if (value > INT32_MAX) value = INT64_C(1) + INT32_MAX;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace

Fabrikor::Version getCurrentZarthVersion() { return Fabrikor::Version(0, 1, 1, 1); }

// For "a/b.2.3.4.5" the last part is 5, read after the final separator, and the loop takes 4, 3
// and 2 from the dots before it. An empty string gives 0.0.0.0.
Fabrikor::Version fromNamespace(std::string ns) {
  std::int32_t parts[4];
  std::string rest = ns;
  const std::size_t last = rest.find_last_of("/.");
  if (last == std::string::npos) {
    parts[3] = leadingNumber(rest);
  } else {
    parts[3] = leadingNumber(rest.substr(last + 1));
    rest = rest.substr(0, last);
  }
  for (int p = 2; p >= 0; --p) {
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
      parts[p] = leadingNumber(rest);
    } else {
      parts[p] = leadingNumber(rest.substr(dot + 1));
      rest = rest.substr(0, dot);
    }
  }
  return Fabrikor::Version(parts[0], parts[1], parts[2], parts[3]);
}

}  // namespace LibZarth
