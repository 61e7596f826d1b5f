#pragma once

#include <stdexcept>
#include <string>

#include "zarth/Export.h"
#include "zarth/Version.h"

namespace LibZarth {

// A file could not be opened, read or written. what() is "IOError".
class ZARTH_EXPORT IOError : public std::runtime_error {
 public:
  enum Type {
    kOpenForReadFailed = 0,
    kOpenForWriteFailed = 1,
    kInvalidExportFormat = 2,
    kZipFileEmpty = 3,
    kZarthManifestMissing = 4,
    kZarthManifestParseFailed = 5,
    kOpenMeshWriteError = 6,
  };

  IOError(Type type, const std::string& path);
  IOError(const IOError& other);
  ~IOError() override;

  // The enumerator's name, or "Invalid IOError::Type".
  const char* typeString() const;
  // LibZarth::IOError(<type>, "<path>") with the path unchanged.
  std::string formattedString() const;

  Type type;
  std::string path;
};

// Bad mesh or transform input. what() is "MeshError".
class ZARTH_EXPORT MeshError : public std::runtime_error {
 public:
  enum Type {
    kInvalidVertexIndex = 0,
    kInvalidRotation = 1,
  };

  explicit MeshError(Type type);
  MeshError(const MeshError& other);
  ~MeshError() override;

  const char* typeString() const;
  // LibZarth::MeshError(<type>)
  std::string formattedString() const;

  Type type;
};

// A bundle newer than this library. what() is "Zarth Version Error".
class ZARTH_EXPORT VersionError : public std::runtime_error {
 public:
  explicit VersionError(const Fabrikor::Version& found);
  VersionError(const VersionError& other);
  ~VersionError() override;

  Fabrikor::Version current;  // getCurrentZarthVersion() when the error was made
  Fabrikor::Version found;    // the file's version
};

}  // namespace LibZarth
