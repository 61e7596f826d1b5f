#include "ZipEntries.h"

#include <climits>
#include <cstdint>
#include <ctime>
#include <iostream>

#include <unzip.h>
#include <zip.h>

#include "AtomicFile.h"
#include "zarth/Errors.h"

namespace LibZarth {

namespace {

const char* const kOpenEntryMessage = "Error opening zip entry; skipping";
const char* const kReadEntryMessage = "Error reading zip entry; skipping";

// Reads the current entry; false when it is unreadable or not what it declares.
bool readCurrentEntry(unzFile zip, const unz_file_info64& info, std::vector<char>& bytes) {
  // Sizes are 32-bit signed values; a larger entry is refused before anything is allocated.
  if (info.uncompressed_size > static_cast<ZPOS64_T>(INT32_MAX)) return false;
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  const std::uint64_t declared = info.uncompressed_size;
  // Grow with the data actually inflated, not with the declared size.
  const std::size_t chunk = 64 * 1024;
  bool ok = true;
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + chunk);
    const int n = unzReadCurrentFile(zip, bytes.data() + used, static_cast<unsigned>(chunk));
    if (n < 0) {
      ok = false;
      bytes.resize(used);
      break;
    }
    bytes.resize(used + static_cast<std::size_t>(n));
    if (n == 0) break;
    if (bytes.size() > declared) {
      ok = false;
      break;
    }
  }
  const int closed = unzCloseCurrentFile(zip);
  return ok && closed == UNZ_OK && bytes.size() == declared;
}

}  // namespace

ZipEntryMap readZipEntries(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) throw IOError(IOError::kOpenForReadFailed, path);
  if (unzGoToFirstFile(zip) != UNZ_OK) {
    unzClose(zip);
    throw IOError(IOError::kZipFileEmpty, path);
  }
  ZipEntryMap entries;
  int status = UNZ_OK;
  while (status == UNZ_OK) {
    unz_file_info64 info;
    // Ask for the name's size first, then read the whole name.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      std::cerr << kOpenEntryMessage;
    } else {
      std::string name(info.size_filename, '\0');
      if (unzGetCurrentFileInfo64(zip, &info, name.empty() ? nullptr : &name[0], info.size_filename, nullptr, 0,
                                  nullptr, 0) != UNZ_OK) {
        std::cerr << kOpenEntryMessage;
      } else {
        std::vector<char> bytes;
        if (readCurrentEntry(zip, info, bytes)) {
          entries[name] = std::move(bytes);
        } else {
          std::cerr << kReadEntryMessage;
        }
      }
    }
    status = unzGoToNextFile(zip);
  }
  unzClose(zip);
  return entries;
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
