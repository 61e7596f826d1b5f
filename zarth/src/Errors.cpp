/*
 * Defines the library's exception types. Each stores a small enum, or the versions involved, and
 * typeString and formattedString build readable text from it.
 */
#include "zarth/Errors.h"

#include "zarth/ZarthVersion.h"

namespace LibZarth {

IOError::IOError(Type t, const std::string& p) : std::runtime_error("IOError"), type(t), path(p) {}
IOError::IOError(const IOError& other) = default;
IOError::~IOError() = default;

const char* IOError::typeString() const {
  switch (type) {
    case kOpenForReadFailed: return "kOpenForReadFailed";
    case kOpenForWriteFailed: return "kOpenForWriteFailed";
    case kInvalidExportFormat: return "kInvalidExportFormat";
    case kZipFileEmpty: return "kZipFileEmpty";
    case kZarthManifestMissing: return "kZarthManifestMissing";
    case kZarthManifestParseFailed: return "kZarthManifestParseFailed";
    case kOpenMeshWriteError: return "kOpenMeshWriteError";
  }
  // Reached only for a value outside the enum, such as one cast from an integer.
  return "Invalid IOError::Type";
}

std::string IOError::formattedString() const {
  // For example, kZipFileEmpty with path "a.zarth" gives LibZarth::IOError(kZipFileEmpty,
  // "a.zarth").
  return std::string("LibZarth::IOError(") + typeString() + ", \"" + path + "\")";
}

MeshError::MeshError(Type t) : std::runtime_error("MeshError"), type(t) {}
MeshError::MeshError(const MeshError& other) = default;
MeshError::~MeshError() = default;

const char* MeshError::typeString() const {
  switch (type) {
    case kInvalidVertexIndex: return "kInvalidVertexIndex";
    case kInvalidRotation: return "kInvalidRotation";
  }
  return "Invalid MeshError::Type";
}

std::string MeshError::formattedString() const {
  return std::string("LibZarth::MeshError(") + typeString() + ")";
}

// The current version is read at construction, so the error carries both the version this library
// handles and the version found.
VersionError::VersionError(const Fabrikor::Version& f)
    : std::runtime_error("Zarth Version Error"), current(getCurrentZarthVersion()), found(f) {}
VersionError::VersionError(const VersionError& other) = default;
VersionError::~VersionError() = default;

}  // namespace LibZarth
