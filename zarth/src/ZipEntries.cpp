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

// Reads the current entry, inflating no more than `left` bytes (which it counts down).
EntryRead readCurrentEntry(unzFile zip, const unz_file_info64& info, std::uint64_t& left,
                           std::vector<char>& bytes) {
  // Sizes are 32-bit signed values; a larger entry is refused before anything is allocated.
  if (info.uncompressed_size > static_cast<ZPOS64_T>(INT32_MAX)) return EntryRead::kUnreadable;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return EntryRead::kUnreadable;
  const std::uint64_t declared = info.uncompressed_size;
  // Room for the declared size and the end of the data; past a first block the buffer grows
  // with the data actually inflated, not with what the entry declares.
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(declared, 64u << 20)) + 1);
  std::size_t used = 0;
  EntryRead result = EntryRead::kComplete;
  for (;;) {
    if (used == bytes.size()) bytes.resize(2 * used);
    const std::size_t piece = std::min<std::size_t>(bytes.size() - used, 1u << 20);
    const int n = unzReadCurrentFile(zip, bytes.data() + used, static_cast<unsigned>(piece));
    if (n <= 0) {
      if (n < 0) result = EntryRead::kUnreadable;
      break;
    }
    if (static_cast<std::uint64_t>(n) > left) {
      result = EntryRead::kOverLimit;
      break;
    }
    left -= static_cast<std::uint64_t>(n);
    used += static_cast<std::size_t>(n);
    if (used > declared) {
      result = EntryRead::kUnreadable;
      break;
    }
  }
  bytes.resize(used);
  const int closed = unzCloseCurrentFile(zip);
  if (result == EntryRead::kComplete && (closed != UNZ_OK || used != declared)) result = EntryRead::kUnreadable;
  return result;
}

}  // namespace

ZipReader::ZipReader(const std::string& path, std::uint64_t inflateLimit)
    : path_(path), zip_(unzOpen64(path.c_str())), left_(inflateLimit) {
  if (!zip_) throw IOError(IOError::kOpenForReadFailed, path);
  if (unzGoToFirstFile(zip_) != UNZ_OK) {
    unzClose(zip_);
    throw IOError(IOError::kZipFileEmpty, path);
  }
  int status = UNZ_OK;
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
        entries_[name].push_back(position);
      }
    }
    status = unzGoToNextFile(zip_);
  }
}

ZipReader::~ZipReader() { unzClose(zip_); }

bool ZipReader::read(const std::string& name, std::vector<char>& bytes) {
  bytes.clear();
  const auto found = entries_.find(name);
  if (found == entries_.end()) return false;
  // As in a walk of the whole archive: each entry of the name in turn, the last complete one counts.
  bool complete = false;
  for (unz64_file_pos position : found->second) {
    unz_file_info64 info;
    if (unzGoToFilePos64(zip_, &position) != UNZ_OK ||
        unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      std::cerr << kOpenEntryMessage;
      continue;
    }
    std::vector<char> entry;
    const EntryRead result = readCurrentEntry(zip_, info, left_, entry);
    if (result == EntryRead::kOverLimit) throw IOError(IOError::kOpenForReadFailed, path_);
    if (result == EntryRead::kComplete) {
      bytes.swap(entry);
      complete = true;
    } else {
      std::cerr << kReadEntryMessage;
    }
  }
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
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
      done += piece;
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    if (!ok) break;
  }
  if (zipClose(zip, "Fabrikor Zarth file") != ZIP_OK) ok = false;
  if (!ok || !file.commit()) throw IOError(IOError::kOpenForWriteFailed, path);
}

}  // namespace LibZarth
