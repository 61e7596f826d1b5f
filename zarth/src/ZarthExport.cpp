/*
 * Writes the bundle's instances to a file in one of several formats, and every branch goes through
 * an AtomicFile so the target is replaced only by a successful commit. Zarth::write picks the
 * branch by format. Both STL formats stream each instance's mesh through writeStream. OBJ and PLY
 * first merge all instances into one IndexedMesh and hand it to the OpenMesh writer chosen by the
 * path's extension. The bundle format goes to writeZarth. An unknown format throws
 * kInvalidExportFormat before any file is opened.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include <OpenMesh/Core/IO/MeshIO.hh>

#include "AtomicFile.h"
#include "MeshImport.h"
#include "zarth/Zarth.h"

namespace LibZarth {

namespace {

// The extension OpenMesh chooses its writer by: after the last dot of the file name, lower case.
std::string writerExtension(const std::string& path) {
  // Only '/' counts as a separator, so a dot in a directory never counts. For example
  // "out.d/model.PLY" gives "ply", while "out.d/model" gives "".
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = base.substr(dot + 1);
  // The lambda takes unsigned char, so a byte above 127 never reaches std::tolower as a negative
  // value.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Writes through `produce` into a stream on an atomic file; any failure is kOpenForWriteFailed.
template <typename Produce>
void writeStream(const std::string& path, Produce produce) {
  // The stream writes to file.writePath(), not to path. The target changes only when commit()
  // succeeds, and an exception from produce leaves before that call.
  AtomicFile file(path);
  if (!file.isOpen()) throw IOError(IOError::kOpenForWriteFailed, path);
  std::ofstream stream(file.writePath(), std::ios::binary | std::ios::trunc);
  if (!stream) throw IOError(IOError::kOpenForWriteFailed, path);
  produce(stream);
  // The stream is flushed and closed before fail() is checked, so an error on the last buffered
  // bytes is still seen before committing.
  stream.flush();
  stream.close();
  if (stream.fail() || !file.commit()) throw IOError(IOError::kOpenForWriteFailed, path);
}

}  // namespace

// The format is matched by pointer identity against the kFileFormat constants. Any other
// FileFormat object, even one with equal content, reaches the final throw.
void Zarth::write(const std::string& path, const FileFormat* format) {
  if (format == kFileFormatStlAscii) {
    writeStream(path, [this](std::ostream& s) { writeStlAscii(&s); });
  } else if (format == kFileFormatStlBinary) {
    writeStream(path, [this](std::ostream& s) { writeStlBinary(&s); });
  } else if (format == kFileFormatObj || format == kFileFormatPlyAscii) {
    // Both text formats take this path. The writer is picked from the path's extension, not from
    // format, so a ".obj" path asked for as kFileFormatPlyAscii still writes OBJ.
    writeFromOpenMesh(path, false);
  } else if (format == kFileFormatPlyBinary) {
    writeFromOpenMesh(path, true);
  } else if (format == kFileFormatZarth) {
    writeZarth(path);
  } else {
    throw IOError(IOError::kInvalidExportFormat, path);
  }
}

// The same fixed solid name opens and closes the output. Between them, each instance's mesh writes
// its own facets with that instance's transform.
void Zarth::writeStlAscii(std::ostream* stream) const {
  *stream << "solid solidname\n";
  for (const Instance& instance : instances_) instance.mesh()->writeStlAscii(stream, &instance.transform());
  *stream << "endsolid solidname\n";
}

void Zarth::writeStlBinary(std::ostream* stream) const {
  // The 84 bytes are an 80-byte header, zero-padded after the 15-character tag, followed by the
  // 4-byte triangle count copied in the host's byte order.
  char header[84];
  std::memset(header, 0, sizeof header);
  std::memcpy(header, "libzarth_export", 15);
  std::uint32_t count = 0;
  // Triangles are counted per instance, so a mesh used by two instances counts twice, which
  // matches the facets written by the loop below.
  for (const Instance& instance : instances_) count += static_cast<std::uint32_t>(instance.mesh()->triangles().size());
  std::memcpy(header + 80, &count, 4);
  stream->write(header, sizeof header);
  for (const Instance& instance : instances_) instance.mesh()->writeStlBinary(stream, &instance.transform());
}

void Zarth::writeFromOpenMesh(const std::string& path, bool binary) const {
  muteOpenMesh();
  const std::string ext = writerExtension(path);
  // Ask before touching the file, so a path without a writer keeps its content.
  if (ext.empty() || !OpenMesh::IO::IOManager().can_write(ext)) throw IOError(IOError::kOpenMeshWriteError, path);
  IndexedMesh plate;
  // Every instance's mesh is added to one plate with its own transform, so the output is a single
  // mesh.
  for (const Instance& instance : instances_) instance.mesh()->concatenateConnectedMeshes(instance.transform(), plate);
  const OpenMesh::IO::Options options = binary ? OpenMesh::IO::Options(OpenMesh::IO::Options::Binary)
                                               : OpenMesh::IO::Options(OpenMesh::IO::Options::Default);
  AtomicFile file(path);
  if (!file.isOpen()) throw IOError(IOError::kOpenForWriteFailed, path);
  std::ofstream stream(file.writePath(), std::ios::binary | std::ios::trunc);
  if (!stream) throw IOError(IOError::kOpenForWriteFailed, path);
  OpenMesh::IO::ExporterT<IndexedMesh> exporter(plate);
  // The last argument is the stream precision OpenMesh uses for text output.
  const bool written = OpenMesh::IO::IOManager().write(stream, ext, exporter, options, 6);
  stream.flush();
  stream.close();
  // A writer failure is checked first, so it is reported as kOpenMeshWriteError even if the stream
  // also failed.
  if (!written) throw IOError(IOError::kOpenMeshWriteError, path);
  if (stream.fail() || !file.commit()) throw IOError(IOError::kOpenForWriteFailed, path);
}

}  // namespace LibZarth
