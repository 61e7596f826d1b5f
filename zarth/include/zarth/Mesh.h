#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Geometry>

#include "zarth/Export.h"
#include "zarth/IndexedMesh.h"
#include "zarth/Transform.h"

namespace Assimp {
class IOSystem;
}  // namespace Assimp

namespace Lumora {
// Identifies a model on the model-sharing service; stored, never interpreted.
typedef std::uint32_t FileID;
}  // namespace Lumora

namespace LibZarth {

struct Vertex {
  float x, y, z;
};

struct IndexedTriangle {
  std::uint32_t v0, v1, v2;
};

struct Triangle {
  Triangle() {}
  Vertex vertices[3];
  Vertex normal;
};

// A triangle mesh in millimetres with its box and connected parts, shared through
// std::shared_ptr and made only by the static factories. The factories pass new meshes
// through a process-wide cache, so importing identical geometry again returns the mesh
// already loaded. Not thread-safe: use the library from one thread at a time.
class ZARTH_EXPORT Mesh {
 public:
  // Imports an STL or OBJ file; identical corner points are joined. An unreadable file gives
  // a mesh without triangles. Throws MeshError(kInvalidVertexIndex) for a broken face, and
  // IOError(kOpenForReadFailed, path) when a coordinate is not a finite number.
  static std::shared_ptr<Mesh> fromFileName(const std::string& path, const std::string& name);
  static std::shared_ptr<Mesh> fromFileName(const std::string& path, const std::string& name,
                                            Lumora::FileID id);
  // Imports bytes with an extension hint ("stl"); unreadable bytes, and bytes with a coordinate
  // that is not a finite number, give an empty, unnamed mesh.
  static std::shared_ptr<Mesh> fromMemory(const std::vector<char>& bytes, const std::string& name,
                                          const std::string& formatHint);
  static std::shared_ptr<Mesh> emptyMesh(const std::string& name, bool useCache);
  // The first live cached mesh equal to `mesh`, else `mesh` itself, now cached.
  static std::shared_ptr<Mesh> moveToMeshCache(std::shared_ptr<Mesh> mesh);
  // "Mesh cache:\n  Count: N\n" on standard error.
  static void printMeshCacheInfo();

  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh();

  // The base name, with " (n)" when another live mesh had the name first.
  std::string name() const;
  void setName(const std::string& name);
  std::string filePath() const;
  void setFilePath(const std::string& path);
  Lumora::FileID fileId() const;
  void setFileId(Lumora::FileID id);

  const std::vector<Triangle>& triangles() const;
  // Appends; box and parts are not updated.
  void addTriangle(const Triangle& triangle);
  const Eigen::AlignedBox3f& aabb() const;
  void updateAabb();
  // Box of m·(x, y, z, 1) over all corners (no division by w).
  Eigen::AlignedBox3f nonLocalAabb(const Eigen::Matrix4f& m) const;
  // Smallest distance t >= 0 along `direction` to a triangle; false (t = -1) when no
  // triangle ahead is hit; false with t untouched when the box is missed.
  bool intersectRay(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float* t) const;
  // Same corners in the same order (names, normals and parts are not compared).
  bool operator==(const Mesh& other) const;

  const std::vector<IndexedMesh>& getConnectedMeshes() const;
  std::vector<bool> getConnectedMeshesManifoldness() const;
  // `out` becomes the parts with every point moved by t.
  void getTransformedConnectedMeshes(const Transform& t, std::vector<IndexedMesh>& out) const;
  // Appends every part, moved by t, to `target`.
  void concatenateConnectedMeshes(const Transform& t, IndexedMesh& target) const;
  bool isManifold() const;
  bool isWatertight() const;
  // Triangles, box and name rebuilt from the parts.
  void readFromMeshes(const std::string& name);
  // Splits the list into parts and appends them. Throws MeshError(kInvalidVertexIndex).
  void meshFromTriangleList(const std::vector<Vertex>& vertices,
                            const std::vector<IndexedTriangle>& triangles);

  // The seven facet lines of each triangle; with a transform in plate coordinates with
  // recomputed normals. The stream's state is not checked.
  void writeStlAscii(std::ostream* stream, const Transform* transform) const;
  // The 50-byte facets of each triangle (no header, no count).
  void writeStlBinary(std::ostream* stream, const Transform* transform) const;

 private:
  friend class Zarth;
  // fromMemory of the file `file` as `io` opens it, so that the importer's buffer is the one
  // copy of its bytes (the bundle reader inflates its entries this way).
  static std::shared_ptr<Mesh> fromIOSystem(Assimp::IOSystem& io, const std::string& file,
                                            const std::string& name);

  Mesh();
  void readFromFileName(const std::string& path, const std::string& name);
  void readFromMemory(const std::vector<char>& bytes, const std::string& name,
                      const std::string& formatHint);
  void readBadBinarySTL(const std::string& path);
  bool meshFromScene(const void* scene);

  std::string baseName_;
  std::string filePath_;
  Lumora::FileID fileId_ = 0;
  std::int32_t duplicateNumber_ = 0;
  std::vector<Triangle> triangles_;
  Eigen::AlignedBox3f box_;
  std::vector<IndexedMesh> parts_;
};

}  // namespace LibZarth
