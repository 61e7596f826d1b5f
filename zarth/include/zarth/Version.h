#pragma once

#include <cstdint>
#include <string>

namespace Fabrikor {

// A bundle format version: four parts, ordered part by part from the first.
struct Version {
  std::int32_t part1 = 0;
  std::int32_t part2 = 0;
  std::int32_t part3 = 0;
  std::int32_t part4 = 0;

  Version() = default;
  Version(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
      : part1(a), part2(b), part3(c), part4(d) {}

  // "a.b.c.d" in decimal.
  std::string toString() const {
    return std::to_string(part1) + "." + std::to_string(part2) + "." + std::to_string(part3) + "." +
           std::to_string(part4);
  }

  // -1, 0 or 1 as this version is older than, equal to or newer than `o`.
  int compare(const Version& o) const {
    const std::int32_t a[4] = {part1, part2, part3, part4};
    const std::int32_t b[4] = {o.part1, o.part2, o.part3, o.part4};
    for (int i = 0; i < 4; ++i) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }

  bool operator==(const Version& o) const { return compare(o) == 0; }
  bool operator!=(const Version& o) const { return compare(o) != 0; }
  bool operator<(const Version& o) const { return compare(o) < 0; }
  bool operator>(const Version& o) const { return compare(o) > 0; }
  bool operator<=(const Version& o) const { return compare(o) <= 0; }
  bool operator>=(const Version& o) const { return compare(o) >= 0; }
};

}  // namespace Fabrikor
