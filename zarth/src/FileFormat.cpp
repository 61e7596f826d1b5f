/*
 * Defines a fixed table of file formats as static objects reached through constant pointers. It
 * lists the real formats in a fixed order and answers whether an extension can be read.
 */
#include "zarth/FileFormat.h"

namespace LibZarth {

FileFormat::FileFormat(const std::string& n, const std::string& e, bool r, bool w)
    : name(n), extension(e), readable(r), writable(w) {}
FileFormat::FileFormat(const FileFormat& other) = default;
FileFormat::~FileFormat() = default;

namespace {
// Built at load time in this order; identified by address.
const FileFormat invalidFormat("<invalid>", "<invalid>", false, false);
const FileFormat objFormat("Wavefront OBJ", "obj", true, true);
const FileFormat plyAsciiFormat("ASCII PLY", "ply", false, true);
const FileFormat plyBinaryFormat("Binary PLY", "ply", false, true);
const FileFormat stlAsciiFormat("ASCII STL", "stl", true, true);
const FileFormat stlBinaryFormat("Binary STL", "stl", true, true);
const FileFormat zarthFormat("Zarth", "zarth", true, true);
}  // namespace

const FileFormat* const kFileFormatInvalid = &invalidFormat;
const FileFormat* const kFileFormatObj = &objFormat;
const FileFormat* const kFileFormatPlyAscii = &plyAsciiFormat;
const FileFormat* const kFileFormatPlyBinary = &plyBinaryFormat;
const FileFormat* const kFileFormatStlAscii = &stlAsciiFormat;
const FileFormat* const kFileFormatStlBinary = &stlBinaryFormat;
const FileFormat* const kFileFormatZarth = &zarthFormat;

const std::vector<const FileFormat*>& allFileFormats() {
  // Filled on the first call. The invalid format is left out, so loops over this list never meet
  // it.
  static std::vector<const FileFormat*> formats;
  if (formats.empty()) {
    formats = {kFileFormatObj, kFileFormatPlyAscii, kFileFormatPlyBinary,
               kFileFormatStlAscii, kFileFormatStlBinary, kFileFormatZarth};
  }
  return formats;
}

// Two formats each share an extension (PLY, STL), so any readable match decides. "ply" gives false
// because neither PLY format is readable. Matching is case-sensitive.
bool isExtensionReadable(const std::string& ext) {
  for (const FileFormat* format : allFileFormats()) {
    if (format->extension == ext && format->readable) return true;
  }
  return false;
}

}  // namespace LibZarth
