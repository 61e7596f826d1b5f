#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <unzip.h>

namespace LibZarth {

typedef std::map<std::string, std::vector<char>> ZipEntryMap;

// The most bytes one read of an archive inflates, over all the entries it reads: a bundle of a
// few megabytes can declare gigabytes of content. As large as the largest single entry allowed.
const std::uint64_t kMaxInflatedBytes = std::uint64_t(1) << 31;

// An archive open for reading; an entry is inflated only when it is asked for. Entry names are
// keys only, never paths.
class ZipReader {
 public:
  // Throws IOError(kOpenForReadFailed) or IOError(kZipFileEmpty); an entry whose information
  // cannot be read is skipped with a message on standard error.
  explicit ZipReader(const std::string& path, std::uint64_t inflateLimit = kMaxInflatedBytes);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // The bytes of the last entry called `name` that reads in full (false when none does); an
  // entry that does not is skipped with a message on standard error. Throws
  // IOError(kOpenForReadFailed) once this archive has inflated more than its limit.
  bool read(const std::string& name, std::vector<char>& bytes);

 private:
  std::string path_;
  unzFile zip_;
  std::uint64_t left_;
  // Every entry of each name, in archive order.
  std::map<std::string, std::vector<unz64_file_pos>> entries_;
};

// Writes the entries in key order into a new archive at `path` (replaced only when complete).
// Throws IOError(kOpenForWriteFailed, path).
void writeZipEntries(const std::string& path, const ZipEntryMap& entries);

}  // namespace LibZarth
