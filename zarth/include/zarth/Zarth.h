#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <Eigen/StdVector>

#include "zarth/Construction.h"
#include "zarth/Errors.h"
#include "zarth/Export.h"
#include "zarth/FileFormat.h"
#include "zarth/IndexedMesh.h"
#include "zarth/Instance.h"
#include "zarth/Mesh.h"
#include "zarth/Transform.h"
#include "zarth/ZarthVersion.h"

namespace LibZarth {

typedef std::vector<Instance, Eigen::aligned_allocator<Instance>> InstanceList;

// A bundle: an ordered list of instances. Copies share the meshes.
class ZARTH_EXPORT Zarth {
 public:
  Zarth();
  Zarth(const Zarth& other);
  Zarth& operator=(const Zarth& other);
  ~Zarth();

  const InstanceList& instances() const;
  void addInstance(const Instance& instance);
  void clear();

  // Distinct meshes, ordered by address.
  std::set<std::shared_ptr<Mesh>> meshes() const;
  std::set<std::string> construction_names() const;

  // One entry per instance: its mesh's parts, or with `transformed` its parts in plate
  // coordinates. The transformed lists are held by the bundle and stay valid until the
  // bundle next changes (any non-const call).
  std::vector<const std::vector<IndexedMesh>*> getIndexedMeshes(bool transformed) const;
  std::vector<const std::vector<IndexedMesh>*> getIndexedMeshesFromConstructionName(std::string name) const;
  // Per construction name, one list of plate-coordinate parts per instance, in order.
  std::map<std::string, std::vector<std::vector<IndexedMesh>>> getMapOfConnectedMeshes() const;
  std::vector<bool> getMeshManifoldness() const;
  bool isManifold() const;
  bool isWatertight() const;

  // Replaces the instances with those of a bundle file. Throws IOError (kOpenForReadFailed,
  // kZipFileEmpty, kZarthManifestMissing, kZarthManifestParseFailed), VersionError for a
  // newer bundle, MeshError for a degenerate matrix; the bundle is then empty.
  void read(const std::string& path);
  // Writes the bundle file, replacing `path` only once it is complete.
  // Throws IOError(kOpenForWriteFailed, path); the old file is then unchanged.
  void writeZarth(const std::string& path) const;

  // Writes the plate in plate coordinates in the given format, replacing `path` only once
  // it is complete. Throws IOError: kInvalidExportFormat (not a writable format),
  // kOpenMeshWriteError (no OBJ/PLY writer for the path's extension, or it failed),
  // kOpenForWriteFailed (cannot be created or written).
  void write(const std::string& path, const FileFormat* format);
  // "solid solidname", every instance's facets in plate coordinates, "endsolid solidname".
  void writeStlAscii(std::ostream* stream) const;
  // Header "libzarth_export", facet count and every instance's facets in plate coordinates.
  void writeStlBinary(std::ostream* stream) const;
  // OBJ or PLY by the path's extension, through OpenMesh.
  void writeFromOpenMesh(const std::string& path, bool binary) const;

 private:
  InstanceList instances_;
  mutable std::vector<std::vector<IndexedMesh>> transformedParts_;
};

}  // namespace LibZarth
