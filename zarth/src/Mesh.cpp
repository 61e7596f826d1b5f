/*
 * Mesh holds a triangle soup with its bounding box, its connected parts as indexed meshes, a base
 * name with a duplicate number, and a file path and id. Each factory builds a fresh mesh and
 * passes it through moveToMeshCache, which may return an equal mesh that is already cached
 * instead. The singleton MeshCache also tracks the duplicate numbers held under each name.
 * Renaming, assignment and destruction report to it, and so does every change to the triangles.
 */
#include "zarth/Mesh.h"

#include <cstdio>
#include <iostream>
#include <limits>

#include "MeshBuilder.h"
#include "MeshCache.h"
#include "MeshImport.h"

namespace LibZarth {

namespace {

// An inverted box, with min at the largest float and max at its negative, so that the first extend
// sets both corners. A mesh with no triangles keeps it.
Eigen::AlignedBox3f emptyBox() {
  const float big = std::numeric_limits<float>::max();
  return Eigen::AlignedBox3f(Eigen::Vector3f(big, big, big), Eigen::Vector3f(-big, -big, -big));
}

}  // namespace

Mesh::Mesh() : box_(emptyBox()) { muteOpenMesh(); }
Mesh::Mesh(const Mesh& other) = default;

Mesh& Mesh::operator=(const Mesh& other) {
  if (this == &other) return *this;
  MeshCache& cache = MeshCache::instance();
  // Only a mesh already registered in the cache releases its old number, holds the copied one and
  // reports changed triangles.
  const bool cached = cache.contains(this);
  if (cached) cache.releaseNumber(baseName_, duplicateNumber_);
  baseName_ = other.baseName_;
  filePath_ = other.filePath_;
  fileId_ = other.fileId_;
  duplicateNumber_ = other.duplicateNumber_;
  triangles_ = other.triangles_;
  box_ = other.box_;
  parts_ = other.parts_;
  if (cached) {
    cache.holdNumber(baseName_, duplicateNumber_);
    cache.trianglesChanged(this);
  }
  return *this;
}

Mesh::~Mesh() { MeshCache::instance().remove(this, baseName_, duplicateNumber_); }

std::shared_ptr<Mesh> Mesh::fromFileName(const std::string& path, const std::string& name) {
  std::shared_ptr<Mesh> mesh(new Mesh());
  mesh->readFromFileName(path, name);
  return moveToMeshCache(mesh);
}

std::shared_ptr<Mesh> Mesh::fromFileName(const std::string& path, const std::string& name, Lumora::FileID id) {
  std::shared_ptr<Mesh> mesh(new Mesh());
  mesh->readFromFileName(path, name);
  // If an equal mesh is already cached, that mesh is returned and this one, with its id, is
  // discarded.
  mesh->setFileId(id);
  return moveToMeshCache(mesh);
}

std::shared_ptr<Mesh> Mesh::fromMemory(const std::vector<char>& bytes, const std::string& name,
                                       const std::string& formatHint) {
  std::shared_ptr<Mesh> mesh(new Mesh());
  mesh->readFromMemory(bytes, name, formatHint);
  return moveToMeshCache(mesh);
}

std::shared_ptr<Mesh> Mesh::emptyMesh(const std::string& name, bool useCache) {
  std::shared_ptr<Mesh> mesh(new Mesh());
  mesh->setName(name);
  // With useCache false the mesh stays outside the cache, yet setName still took a free number
  // from it.
  return useCache ? moveToMeshCache(mesh) : mesh;
}

std::shared_ptr<Mesh> Mesh::moveToMeshCache(std::shared_ptr<Mesh> mesh) {
  MeshCache& cache = MeshCache::instance();
  // On a match the cached mesh is returned, and the new one is freed when its last shared_ptr
  // goes. Otherwise the new mesh is registered under its hash, name and number.
  const std::size_t hash = cornerHash(*mesh);
  if (std::shared_ptr<Mesh> found = cache.findEqual(*mesh, hash)) return found;
  cache.add(mesh, hash, mesh->baseName_, mesh->duplicateNumber_);
  return mesh;
}

void Mesh::printMeshCacheInfo() {
  std::fprintf(stderr, "Mesh cache:\n  Count: %zu\n", MeshCache::instance().size());
}

std::string Mesh::name() const {
  // A base of "Gear" with number 2 reads "Gear (2)", and number 0 shows the bare name.
  if (duplicateNumber_ == 0) return baseName_;
  return baseName_ + " (" + std::to_string(duplicateNumber_) + ")";
}

void Mesh::setName(const std::string& name) {
  // A cached mesh counts among the meshes of its new name, with the number 0.
  MeshCache& cache = MeshCache::instance();
  const bool cached = cache.contains(this);
  if (cached) cache.releaseNumber(baseName_, duplicateNumber_);
  baseName_ = name;
  duplicateNumber_ = 0;
  if (!cached) {
    duplicateNumber_ = cache.freeNumber(name);
    return;
  }
  // Holding 0 first keeps freeNumber from returning 0. That temporary hold is then swapped for the
  // number found.
  cache.holdNumber(name, 0);
  const std::int32_t number = cache.freeNumber(name);
  cache.releaseNumber(name, 0);
  duplicateNumber_ = number;
  cache.holdNumber(name, number);
}

std::string Mesh::filePath() const { return filePath_; }
void Mesh::setFilePath(const std::string& path) { filePath_ = path; }
Lumora::FileID Mesh::fileId() const { return fileId_; }
void Mesh::setFileId(Lumora::FileID id) { fileId_ = id; }
const std::vector<Triangle>& Mesh::triangles() const { return triangles_; }
// The box is not updated here; updateAabb must run before aabb() covers the new triangle.
void Mesh::addTriangle(const Triangle& triangle) {
  triangles_.push_back(triangle);
  MeshCache::instance().trianglesChanged(this);
}
const Eigen::AlignedBox3f& Mesh::aabb() const { return box_; }

void Mesh::updateAabb() {
  box_ = emptyBox();
  for (const Triangle& t : triangles_) {
    for (const Vertex& v : t.vertices) box_.extend(Eigen::Vector3f(v.x, v.y, v.z));
  }
}

// Transforms every vertex by m with w = 1 and boxes the results, which fits tighter than
// transforming the corners of the local box.
Eigen::AlignedBox3f Mesh::nonLocalAabb(const Eigen::Matrix4f& m) const {
  Eigen::AlignedBox3f box = emptyBox();
  for (const Triangle& t : triangles_) {
    for (const Vertex& v : t.vertices) {
      const Eigen::Vector4f p = m * Eigen::Vector4f(v.x, v.y, v.z, 1.f);
      box.extend(p.head<3>());
    }
  }
  return box;
}

namespace {

// Woo's fast ray-box test.
bool rayHitsBox(const Eigen::AlignedBox3f& box, const Eigen::Vector3f& origin, const Eigen::Vector3f& dir) {
  // Per axis, records the slab plane the origin lies outside of. An origin inside all three slabs
  // is a hit straight away.
  bool inside = true;
  bool axisInside[3];
  float plane[3];
  for (int i = 0; i < 3; ++i) {
    axisInside[i] = false;
    if (origin[i] < box.min()[i]) {
      plane[i] = box.min()[i];
      inside = false;
    } else if (origin[i] > box.max()[i]) {
      plane[i] = box.max()[i];
      inside = false;
    } else {
      axisInside[i] = true;
      plane[i] = 0.f;
    }
  }
  if (inside) return true;
  float candidate[3];
  for (int i = 0; i < 3; ++i) {
    // Distance along the ray to each candidate plane. Axes already inside, or parallel to the ray,
    // get -1 so they never win.
    candidate[i] = (!axisInside[i] && dir[i] != 0.f) ? (plane[i] - origin[i]) / dir[i] : -1.f;
  }
  int best = 0;
  for (int i = 1; i < 3; ++i) {
    // The largest distance is where the ray enters the box. For example, origin (-2,0,0), dir
    // (1,0,0) and box [-1,1]^3 give 1 on x; the other coordinates there, (0,0), lie inside the
    // box, so the ray hits.
    if (candidate[i] > candidate[best]) best = i;
  }
  if (candidate[best] < 0.f) return false;
  for (int i = 0; i < 3; ++i) {
    if (i == best) continue;
    const float c = origin[i] + candidate[best] * dir[i];
    if (c < box.min()[i] || c > box.max()[i]) return false;
  }
  return true;
}

}  // namespace

// Rejects rays that miss the bounding box, then runs a Möller–Trumbore test on every triangle and
// keeps the nearest non-negative distance, measured in lengths of direction. t may be null and
// gets -1 on a miss.
bool Mesh::intersectRay(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float* t) const {
  if (!rayHitsBox(box_, origin, direction)) return false;
  bool hit = false;
  float best = 0.f;
  for (const Triangle& tri : triangles_) {
    const Eigen::Vector3f a(tri.vertices[0].x, tri.vertices[0].y, tri.vertices[0].z);
    const Eigen::Vector3f b(tri.vertices[1].x, tri.vertices[1].y, tri.vertices[1].z);
    const Eigen::Vector3f c(tri.vertices[2].x, tri.vertices[2].y, tri.vertices[2].z);
    const Eigen::Vector3f e1 = b - a, e2 = c - a;
    const Eigen::Vector3f p = direction.cross(e2);
    const float det = e1.dot(p);
    // A determinant near zero means the ray is parallel to the triangle's plane. Both signs pass,
    // so back faces are hit too.
    if (det > -1e-6f && det < 1e-6f) continue;
    const Eigen::Vector3f s = origin - a;
    // u and w are the barycentric weights of b and c. The hit lies inside only when both are
    // non-negative and their sum is at most 1.
    const float u = s.dot(p) / det;
    if (u < 0.f || u > 1.f) continue;
    const Eigen::Vector3f q = s.cross(e1);
    const float w = direction.dot(q) / det;
    if (w < 0.f || u + w > 1.f) continue;
    const float distance = e2.dot(q) / det;
    // A triangle behind the origin is not on the ray.
    if (distance < 0.f) continue;
    if (!hit || distance < best) best = distance;
    hit = true;
  }
  if (t) *t = hit ? best : -1.f;
  return hit;
}

// Compares corners exactly as floats, in stored order. The same triangles listed in another order,
// or with rotated corners, compare unequal. Normals, names and parts are ignored.
bool Mesh::operator==(const Mesh& other) const {
  if (triangles_.size() != other.triangles_.size()) return false;
  for (std::size_t i = 0; i < triangles_.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const Vertex& a = triangles_[i].vertices[k];
      const Vertex& b = other.triangles_[i].vertices[k];
      if (!(a.x == b.x && a.y == b.y && a.z == b.z)) return false;
    }
  }
  return true;
}

const std::vector<IndexedMesh>& Mesh::getConnectedMeshes() const { return parts_; }

std::vector<bool> Mesh::getConnectedMeshesManifoldness() const {
  std::vector<bool> result;
  for (const IndexedMesh& part : parts_) result.push_back(part.isManifold());
  return result;
}

namespace {

IndexedMesh::Point movedPoint(const Eigen::Affine3f& m, const IndexedMesh::Point& p) {
  const Eigen::Vector3f q = m * Eigen::Vector3f(static_cast<float>(p[0]), static_cast<float>(p[1]),
                                                static_cast<float>(p[2]));
  return IndexedMesh::Point(q.x(), q.y(), q.z());
}

}  // namespace

// Clears out, then appends a copy of each part with its points moved by the transform; the stored
// parts stay untouched. Points pass through float on the way.
void Mesh::getTransformedConnectedMeshes(const Transform& t, std::vector<IndexedMesh>& out) const {
  out.clear();
  const Eigen::Affine3f m = t.asAffine3f();
  for (const IndexedMesh& part : parts_) {
    out.push_back(part);
    IndexedMesh& moved = out.back();
    for (auto v : moved.vertices()) moved.set_point(v, movedPoint(m, moved.point(v)));
  }
}

void Mesh::concatenateConnectedMeshes(const Transform& t, IndexedMesh& target) const {
  const Eigen::Affine3f m = t.asAffine3f();
  for (const IndexedMesh& part : parts_) {
    // Maps the part's vertex indices to new handles in target, so parts appended one after another
    // share no vertices.
    std::vector<OpenMesh::VertexHandle> map(part.n_vertices());
    for (auto v : part.vertices()) map[v.idx()] = target.add_vertex(movedPoint(m, part.point(v)));
    for (auto f : part.faces()) {
      std::vector<OpenMesh::VertexHandle> corners;
      for (auto v : part.fv_range(f)) corners.push_back(map[v.idx()]);
      target.add_face(corners);
    }
  }
}

bool Mesh::isManifold() const {
  for (const IndexedMesh& part : parts_) {
    if (!part.isManifold()) return false;
  }
  return true;
}

bool Mesh::isWatertight() const {
  for (const IndexedMesh& part : parts_) {
    // Without the allowance, watertight means no boundary face at all, so the (0,0,1) direction
    // has no effect here.
    if (!part.isWatertight(false, OpenMesh::VectorT<double, 3>(0, 0, 1))) return false;
  }
  return true;
}

// Rebuilds the triangle soup from parts_, reserving the total face count first. Non-triangular
// faces are reported and skipped, and faces without normals get (0,0,0). Afterwards the cache is
// told, the box is recomputed and the name is set, which assigns a duplicate number.
void Mesh::readFromMeshes(const std::string& name) {
  triangles_.clear();
  std::size_t faceCount = 0;
  for (const IndexedMesh& part : parts_) faceCount += part.n_faces();
  triangles_.reserve(faceCount);
  for (const IndexedMesh& part : parts_) {
    const bool normals = part.has_face_normals();
    for (auto f : part.faces()) {
      Triangle t;
      int n = 0;
      for (auto v : part.fv_range(f)) {
        if (n < 3) {
          const auto& p = part.point(v);
          t.vertices[n] = Vertex{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        }
        ++n;
      }
      if (n != 3) {
        std::cerr << "Mesh::readFromMeshes: " << "Vertex count for face is NOT 3! Vertex count: " << n << std::endl;
        continue;
      }
      const auto nrm = normals ? part.normal(f) : IndexedMesh::Normal(0, 0, 0);
      t.normal = Vertex{static_cast<float>(nrm[0]), static_cast<float>(nrm[1]), static_cast<float>(nrm[2])};
      triangles_.push_back(t);
    }
  }
  MeshCache::instance().trianglesChanged(this);
  updateAabb();
  setName(name);
}

void Mesh::meshFromTriangleList(const std::vector<Vertex>& vertices, const std::vector<IndexedTriangle>& triangles) {
  // Only parts_ goes to buildParts. triangles_, the box and the cache stay as they were until
  // readFromMeshes rebuilds them from the parts.
  buildParts(vertices, triangles, parts_);
}

}  // namespace LibZarth
