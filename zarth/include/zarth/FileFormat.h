#pragma once

#include <string>
#include <vector>

#include "zarth/Export.h"

namespace LibZarth {

// A file format of the library. The seven constants below are the only formats;
// a format is identified by its address, never by comparing fields.
struct ZARTH_EXPORT FileFormat {
  std::string name;       // display name
  std::string extension;  // lower case, without a dot
  bool readable;
  bool writable;

  FileFormat(const std::string& name, const std::string& extension, bool readable, bool writable);
  FileFormat(const FileFormat& other);
  ~FileFormat();
};

ZARTH_EXPORT extern const FileFormat* const kFileFormatInvalid;
ZARTH_EXPORT extern const FileFormat* const kFileFormatObj;
ZARTH_EXPORT extern const FileFormat* const kFileFormatPlyAscii;
ZARTH_EXPORT extern const FileFormat* const kFileFormatPlyBinary;
ZARTH_EXPORT extern const FileFormat* const kFileFormatStlAscii;
ZARTH_EXPORT extern const FileFormat* const kFileFormatStlBinary;
ZARTH_EXPORT extern const FileFormat* const kFileFormatZarth;

// The six formats other than the invalid one (Obj, PlyAscii, PlyBinary, StlAscii,
// StlBinary, Zarth); the same vector on every call.
ZARTH_EXPORT const std::vector<const FileFormat*>& allFileFormats();

// True when a readable format has exactly this extension (case-sensitive, no dot).
ZARTH_EXPORT bool isExtensionReadable(const std::string& ext);

}  // namespace LibZarth
