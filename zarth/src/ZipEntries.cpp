/*
 * Reads and writes zip archives through minizip. ZipReader indexes each entry's position by name
 * when constructed, then inflates one entry at a time on request, charging the inflated bytes
 * against a per-archive limit that throws once exceeded. state_, declared_ and done_ track the one
 * open entry across openEntry, readEntry and closeEntry; readEntry yields bytes only after
 * openEntry has succeeded. For duplicate names, each copy is inflated once to find the last
 * complete one. writeZipEntries writes a map of entries into a new archive that is committed
 * through AtomicFile.
 */
#include "ZipEntries.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <iostream>

#include <zip.h>

#include "AtomicFile.h"
#include "zarth/Errors.h"

namespace LibZarth {

namespace {

const char* const kOpenEntryMessage = "Error opening zip entry; skipping";
const char* const kReadEntryMessage = "Error reading zip entry; skipping";

enum class EntryRead { kComplete, kUnreadable, kOverLimit };

// Inflates the current entry without keeping it, counting down `left`.
EntryRead checkCurrentEntry(unzFile zip, const unz_file_info64& info, std::uint64_t& left) {
  // Sizes are 32-bit signed values.
  if (info.uncompressed_size > static_cast<ZPOS64_T>(INT32_MAX)) return EntryRead::kUnreadable;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return EntryRead::kUnreadable;
  std::vector<char> piece(1u << 16);
  std::uint64_t used = 0;
  EntryRead result = EntryRead::kComplete;
  for (;;) {
    const int n = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
    if (n <= 0) {
      if (n < 0) result = EntryRead::kUnreadable;
      break;
    }
    if (static_cast<std::uint64_t>(n) > left) {
      result = EntryRead::kOverLimit;
      break;
    }
    left -= static_cast<std::uint64_t>(n);
    used += static_cast<std::uint64_t>(n);
    // Stops at once on an entry that inflates past its declared size, rather than reading on.
    if (used > info.uncompressed_size) {
      result = EntryRead::kUnreadable;
      break;
    }
  }
  const int closed = unzCloseCurrentFile(zip);
  // The close status counts only when reading otherwise succeeded. minizip reports a checksum
  // mismatch from unzCloseCurrentFile after a full read.
  if (result == EntryRead::kComplete && (closed != UNZ_OK || used != info.uncompressed_size)) {
    result = EntryRead::kUnreadable;
  }
  return result;
}

}  // namespace

// A throwing constructor never runs the destructor, so the empty-archive branch closes zip_
// itself.
ZipReader::ZipReader(const std::string& path, std::uint64_t inflateLimit)
    : path_(path), zip_(unzOpen64(path.c_str())), left_(inflateLimit) {
  if (!zip_) throw IOError(IOError::kOpenForReadFailed, path);
  if (unzGoToFirstFile(zip_) != UNZ_OK) {
    unzClose(zip_);
    throw IOError(IOError::kZipFileEmpty, path);
  }
  int status = UNZ_OK;
  // The loop ends on the end of the list, or on any other error from unzGoToNextFile, and keeps
  // whatever entries were indexed so far.
  while (status == UNZ_OK) {
    unz_file_info64 info;
    unz64_file_pos position;
    // Ask for the name's size first, then read the whole name.
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      std::cerr << kOpenEntryMessage;
    } else {
      std::string name(info.size_filename, '\0');
      if (unzGetCurrentFileInfo64(zip_, &info, name.empty() ? nullptr : &name[0], info.size_filename, nullptr, 0,
                                  nullptr, 0) != UNZ_OK ||
          unzGetFilePos64(zip_, &position) != UNZ_OK) {
        std::cerr << kOpenEntryMessage;
      } else {
        // Copies of a name are appended in archive order, which openEntry relies on to pick the
        // last complete one.
        entries_[name].push_back(position);
      }
    }
    status = unzGoToNextFile(zip_);
  }
}

ZipReader::~ZipReader() { unzClose(zip_); }

// Sizes the buffer from the declared size and fills it with one readEntry call. It succeeds only
// if closeEntry confirms completion and every declared byte arrived; otherwise the swap frees the
// capacity.
bool ZipReader::read(const std::string& name, std::vector<char>& bytes) {
  bytes.clear();
  std::uint64_t size = 0;
  if (!openEntry(name, size)) return false;
  bytes.resize(static_cast<std::size_t>(size));
  const std::size_t got = readEntry(bytes.data(), bytes.size());
  if (closeEntry() && got == size) return true;
  std::vector<char>().swap(bytes);
  return false;
}

bool ZipReader::goTo(unz64_file_pos position, unz_file_info64& info) {
  if (unzGoToFilePos64(zip_, &position) == UNZ_OK &&
      unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
    return true;
  }
  std::cerr << kOpenEntryMessage;
  return false;
}

bool ZipReader::openEntry(const std::string& name, std::uint64_t& size) {
  // closeEntry inflates the rest of the previous entry, so minizip's current file is closed before
  // another is opened.
  if (state_ == State::kOpen) closeEntry();
  state_ = State::kClosed;
  const auto found = entries_.find(name);
  if (found == entries_.end()) return false;
  const std::vector<unz64_file_pos>& positions = found->second;
  std::size_t chosen = 0;
  unz_file_info64 info;
  if (positions.size() > 1) {
    // As in a walk of the whole archive: each entry of the name in turn, the last complete one
    // counts. It is checked here and inflated once more for the caller, counted only once.
    chosen = positions.size();
    for (std::size_t i = 0; i < positions.size(); ++i) {
      if (!goTo(positions[i], info)) continue;
      const EntryRead result = checkCurrentEntry(zip_, info, left_);
      // Going over the limit throws even when an earlier copy was already complete.
      if (result == EntryRead::kOverLimit) throw IOError(IOError::kOpenForReadFailed, path_);
      if (result == EntryRead::kComplete) {
        chosen = i;
      } else {
        std::cerr << kReadEntryMessage;
      }
    }
    if (chosen == positions.size()) return false;
  }
  if (!goTo(positions[chosen], info)) return false;
  // Sizes are 32-bit signed values; a larger entry is refused before anything is allocated.
  if (info.uncompressed_size > static_cast<ZPOS64_T>(INT32_MAX) || unzOpenCurrentFile(zip_) != UNZ_OK) {
    std::cerr << kReadEntryMessage;
    return false;
  }
  // Duplicates were already charged for their actual bytes during the check. A single entry is
  // charged by its declared size: with 10 MiB left, an entry declaring 12 MiB throws, whatever it
  // really holds.
  if (positions.size() == 1) {
    // The caller makes room for the declared size at once, so that is what counts.
    if (info.uncompressed_size > left_) {
      unzCloseCurrentFile(zip_);
      throw IOError(IOError::kOpenForReadFailed, path_);
    }
    left_ -= info.uncompressed_size;
  }
  state_ = State::kOpen;
  declared_ = info.uncompressed_size;
  done_ = 0;
  size = declared_;
  return true;
}

// The kFailed state makes closeEntry return false and readEntry return 0 until another entry is
// opened.
void ZipReader::fail() {
  if (state_ == State::kOpen) unzCloseCurrentFile(zip_);
  state_ = State::kFailed;
  std::cerr << kReadEntryMessage;
}

std::size_t ZipReader::readEntry(char* buffer, std::size_t count) {
  if (state_ != State::kOpen) return 0;
  // The count is clamped to what is still declared, so minizip is never asked past the declared
  // size. For example, declared 100, done 90 and count 65536 gives 10.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, declared_ - done_));
  std::size_t got = 0;
  while (got < count) {
    // Pieces of at most 1 GiB fit the unsigned length that unzReadCurrentFile takes and the int it
    // returns.
    const std::size_t piece = std::min<std::size_t>(count - got, 1u << 30);
    const int n = unzReadCurrentFile(zip_, buffer + got, static_cast<unsigned>(piece));
    // Zero bytes before count is reached means the entry ended early, and a negative value means
    // it is damaged; both cases fail the entry.
    if (n <= 0) {
      fail();
      return got;
    }
    got += static_cast<std::size_t>(n);
  }
  done_ += got;
  if (done_ < declared_) return got;
  // The entry must end here; closing it checks the checksum.
  char extra;
  if (unzReadCurrentFile(zip_, &extra, 1) != 0) {
    fail();
    return 0;
  }
  // kClosed is set before closing, so if the close fails, fail() does not call unzCloseCurrentFile
  // a second time.
  state_ = State::kClosed;
  if (unzCloseCurrentFile(zip_) != UNZ_OK) {
    fail();
    return 0;
  }
  state_ = State::kComplete;
  return got;
}

// Calls readEntry until the state leaves kOpen. Each call either advances done_, completes the
// entry or fails it, so the loop ends. The buffer is allocated only when something is left.
bool ZipReader::closeEntry() {
  std::vector<char> rest;
  while (state_ == State::kOpen) {
    if (rest.empty()) rest.resize(1u << 16);
    readEntry(rest.data(), rest.size());
  }
  // The state is reset to kClosed, so a second call returns false.
  const bool complete = state_ == State::kComplete;
  state_ = State::kClosed;
  return complete;
}

void writeZipEntries(const std::string& path, const ZipEntryMap& entries) {
  AtomicFile file(path);
  if (!file.isOpen()) throw IOError(IOError::kOpenForWriteFailed, path);
  zipFile zip = zipOpen64(file.writePath().c_str(), APPEND_STATUS_CREATE);
  if (!zip) throw IOError(IOError::kOpenForWriteFailed, path);
  bool ok = true;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    // tm_mon stays zero-based as struct tm has it, and tm_year gets 1900 added back to make a full
    // year.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    // Each entry is deflated at the default compression level. Entries are written in the map's
    // key order.
    if (zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
      ok = false;
      break;
    }
    const std::vector<char>& bytes = entry.second;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 30);
      if (zipWriteInFileInZip(zip, bytes.data() + done, static_cast<unsigned>(piece)) != ZIP_OK) ok = false;
      // done advances even after a failed write; the loop then exits through ok.
      done += piece;
    }
    // The entry is closed even after a write failure, and zipClose always runs, so the handle is
    // released before any throw.
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    if (!ok) break;
  }
  if (zipClose(zip, "Fabrikor Zarth file") != ZIP_OK) ok = false;
  // The target is replaced only when every entry and the archive itself closed without error.
  if (!ok || !file.commit()) throw IOError(IOError::kOpenForWriteFailed, path);
}

}  // namespace LibZarth
