#pragma once

#include <map>
#include <string>
#include <vector>

namespace LibZarth {

typedef std::map<std::string, std::vector<char>> ZipEntryMap;

// Every readable entry of an archive, by name. Entry names are keys only, never paths.
// Throws IOError(kOpenForReadFailed) or IOError(kZipFileEmpty); an unreadable entry is
// skipped with a message on standard error.
ZipEntryMap readZipEntries(const std::string& path);

// Writes the entries in key order into a new archive at `path` (replaced only when complete).
// Throws IOError(kOpenForWriteFailed, path).
void writeZipEntries(const std::string& path, const ZipEntryMap& entries);

}  // namespace LibZarth
