#pragma once

#include <set>
#include <string>

namespace LibZarth {

// Longest zip entry name the bundle files use, in bytes.
const std::size_t kMaxEntryNameBytes = 1023;

// `name` with every byte that is not part of well-formed UTF-8 written as "%XX".
std::string wellFormedUtf8(const std::string& name);

// The entry name of a mesh: well-formed name + ".stl", shortened to kMaxEntryNameBytes at a
// character boundary, with " #2", " #3"… before ".stl" when the name is already in `taken`.
// The result is added to `taken`.
std::string uniqueEntryName(const std::string& meshName, std::set<std::string>& taken);

}  // namespace LibZarth
