#include "ZipEntryIOSystem.h"

#include <cstdint>
#include <cstring>

#include <assimp/IOStream.hpp>

#include "ZipEntries.h"

namespace LibZarth {

namespace {

class EntryStream : public Assimp::IOStream {
 public:
  explicit EntryStream(ZipEntryIOSystem& entry) : entry_(entry) {}

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count > SIZE_MAX / size) return 0;
    const std::size_t got = entry_.read(position_, static_cast<char*>(buffer), size * count);
    position_ += got;
    return got / size;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  // Only to where the stream already is: the entry cannot be read again.
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const std::uint64_t target = origin == aiOrigin_SET   ? offset
                                 : origin == aiOrigin_CUR ? position_ + offset
                                                          : entry_.size() + offset;
    return target == position_ ? aiReturn_SUCCESS : aiReturn_FAILURE;
  }
  size_t Tell() const override { return static_cast<size_t>(position_); }
  size_t FileSize() const override { return static_cast<size_t>(entry_.size()); }
  void Flush() override {}

 private:
  ZipEntryIOSystem& entry_;
  std::uint64_t position_ = 0;
};

}  // namespace

ZipEntryIOSystem::ZipEntryIOSystem(ZipReader& zip, std::uint64_t size, const std::string& extension)
    : zip_(zip), size_(size), fileName_("entry." + extension) {}

const std::string& ZipEntryIOSystem::fileName() const { return fileName_; }

std::uint64_t ZipEntryIOSystem::size() const { return size_; }

std::size_t ZipEntryIOSystem::read(std::uint64_t position, char* buffer, std::size_t count) {
  if (position != consumed_) return 0;
  const std::size_t got = zip_.readEntry(buffer, count);
  // The importer takes data that starts with a UTF-16 byte order mark for text: it converts
  // all of it into a copy that it then drops, and first swaps every byte pair after FE FF.
  // No STL is UTF-16, and a binary STL's header means nothing, so the mark is hidden.
  if (position == 0 && got >= 2) {
    const unsigned char first = static_cast<unsigned char>(buffer[0]);
    const unsigned char second = static_cast<unsigned char>(buffer[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      buffer[0] = 'q';
      buffer[1] = 'u';
    }
  }
  consumed_ += got;
  return got;
}

bool ZipEntryIOSystem::Exists(const char* file) const { return file && fileName_ == file; }

char ZipEntryIOSystem::getOsSeparator() const { return '/'; }

Assimp::IOStream* ZipEntryIOSystem::Open(const char* file, const char* mode) {
  if (!Exists(file) || !mode || std::strpbrk(mode, "wa+")) return nullptr;
  return new EntryStream(*this);
}

void ZipEntryIOSystem::Close(Assimp::IOStream* stream) { delete stream; }

}  // namespace LibZarth
