#pragma once

#include <string>

namespace LibZarth {

// Writes a file so that the target is replaced only once the new content is complete.
// The content goes into a file created exclusively beside the target (ending in the
// target's extension, the rest of the name cut short where the folder's name limit asks
// for it), which commit() syncs to disk and renames over it; without a commit, or when
// that fails, the file is removed and the target stays as it was. The writer of the
// content checks its own writes and closes before the commit. The new file gets the mode
// a plain create gives, or the replaced file's. Symbolic links are followed. A target
// that exists and is not a regular file (a device, a FIFO) is written directly and never
// removed.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when no file to write into could be made; the constructor then leaves errno
  // saying why (ENAMETOOLONG for a target name longer than its folder takes).
  bool isOpen() const;
  // The path to write the content to.
  const std::string& writePath() const;
  // Syncs the content and puts it in place; false when that failed (the content is then
  // removed).
  bool commit();

 private:
  std::string target_;
  std::string writePath_;
  bool direct_ = false;
  bool open_ = false;
  bool committed_ = false;
};

}  // namespace LibZarth
