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

// An archive open for reading; an entry is inflated only when it is asked for, straight into
// the caller's buffer. Entry names are keys only, never paths.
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

  // Opens the entry that read(name) would give, to be inflated piece by piece by readEntry;
  // `size` is the size it declares, counted against the limit at once (throws as read does).
  // False when no entry of the name is left to read, with the messages of read.
  bool openEntry(const std::string& name, std::uint64_t& size);
  // Inflates up to `count` further bytes of the open entry into `buffer` and returns how many.
  // The piece that completes the declared size also checks that the entry ends there and
  // that its checksum matches; when that fails, or the entry ends early or is damaged, the
  // entry is skipped with a message and the piece gives 0.
  std::size_t readEntry(char* buffer, std::size_t count);
  // Inflates what is left of the open entry and closes it; true when it read in full.
  bool closeEntry();

 private:
  enum class State { kClosed, kOpen, kComplete, kFailed };

  // Positions the archive at the entry; false with a message when its information is unreadable.
  bool goTo(unz64_file_pos position, unz_file_info64& info);
  void fail();

  std::string path_;
  unzFile zip_;
  std::uint64_t left_;
  // Every entry of each name, in archive order.
  std::map<std::string, std::vector<unz64_file_pos>> entries_;
  State state_ = State::kClosed;
  std::uint64_t declared_ = 0;
  std::uint64_t done_ = 0;
};

// Writes the entries in key order into a new archive at `path` (replaced only when complete).
// Throws IOError(kOpenForWriteFailed, path).
void writeZipEntries(const std::string& path, const ZipEntryMap& entries);

}  // namespace LibZarth
