#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

namespace LibZarth {

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a chain of symbolic links ends in (the link itself when it cannot be read).
std::string followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return path;
    const std::string link(buffer, static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : directoryOf(path) + "/" + link;
  }
  return path;
}

// The longest name the folder takes, in bytes.
std::size_t nameLimit(const std::string& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// At most `size` bytes from the start of name, cut before a character: a cut inside a
// UTF-8 sequence would leave a name the application cannot decode.
std::string namePrefix(const std::string& name, std::size_t size) {
  if (size >= name.size()) return name;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(followLinks(target)) {
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    direct_ = true;
    writePath_ = target_;
    open_ = true;
    return;
  }
  const std::string folder = directoryOf(target_);
  const std::string base = baseOf(target_);
  const std::size_t limit = nameLimit(folder);
  // The rename would fail only after all the content was written.
  if (base.size() > limit) {
    errno = ENAMETOOLONG;
    return;
  }
  const std::size_t dot = base.rfind('.');
  std::string extension = (dot == std::string::npos || dot == 0) ? "" : base.substr(dot);
  const std::size_t tagSize = 12;  // ".tmp" and eight hex digits
  if (1 + tagSize + extension.size() > limit) extension.clear();
  const std::size_t fixed = 1 + tagSize + extension.size();
  const std::string kept = namePrefix(base, limit > fixed ? limit - fixed : 0);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[32];
    std::snprintf(tag, sizeof tag, ".tmp%08x", static_cast<unsigned>(random()));
    const std::string candidate = folder + "/." + kept + tag + extension;
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    if (exists) fchmod(fd, st.st_mode & 07777);
    close(fd);
    writePath_ = candidate;
    open_ = true;
    return;
  }
}

AtomicFile::~AtomicFile() {
  if (open_ && !direct_ && !committed_) unlink(writePath_.c_str());
}

bool AtomicFile::isOpen() const { return open_; }
const std::string& AtomicFile::writePath() const { return writePath_; }

bool AtomicFile::commit() {
  if (!open_) return false;
  if (direct_) {
    committed_ = true;
    return true;
  }
  // The content reaches the disk before its new name does: a crash between the two
  // would otherwise leave an empty or short file in the target's place.
  const int fd = open(writePath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system without syncing (EINVAL) still holds what was written.
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  if (close(fd) != 0 || !synced) return false;
  if (rename(writePath_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace LibZarth
