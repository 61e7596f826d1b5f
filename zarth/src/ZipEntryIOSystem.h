#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <assimp/IOSystem.hpp>

namespace LibZarth {

class ZipReader;

// Lets the importer read the entry open in a ZipReader as the one file fileName(): the entry
// is inflated straight into the importer's buffer, which is then the only copy of its bytes.
// The file may be opened often (the importer asks for its size first), but it is read front
// to back once; a UTF-16 byte order mark at its start is hidden. The ZipReader must outlive
// the import.
class ZipEntryIOSystem : public Assimp::IOSystem {
 public:
  ZipEntryIOSystem(ZipReader& zip, std::uint64_t size, const std::string& extension);

  const std::string& fileName() const;
  std::uint64_t size() const;
  // The next `count` bytes of the entry when `position` is where the last read ended, else none.
  std::size_t read(std::uint64_t position, char* buffer, std::size_t count);

  bool Exists(const char* file) const override;
  char getOsSeparator() const override;
  Assimp::IOStream* Open(const char* file, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

 private:
  ZipReader& zip_;
  std::uint64_t size_;
  std::string fileName_;
  std::uint64_t consumed_ = 0;
};

}  // namespace LibZarth
