/*
 * Builds an indexed mesh from an imported mesh or from vertex and triangle lists, and splits the
 * result into parts. Both builders add every vertex first and then add each triangle through
 * addTriangle. That step throws on an out-of-range index, skips a face with a repeated corner, and
 * adds a face the kernel refuses on three new vertices. Each skipped or detached face is counted
 * as repaired. buildPartsWith appends one mesh to `parts` and runs a builder on it. It then keeps
 * the mesh whole, or replaces it with its connected components. If anything throws, `parts` goes
 * back to its earlier length.
 */
#include "MeshBuilder.h"

#include <assimp/mesh.h>

#include "MeshImport.h"
#include "zarth/Errors.h"

namespace LibZarth {

namespace {

// All three indices are checked before any face is added, so a bad index throws without leaving
// part of the triangle in `target`; `handles[i]` is the vertex that builder added for input vertex
// i.
void addTriangle(IndexedMesh& target, const std::vector<OpenMesh::VertexHandle>& handles,
                 std::size_t vertexCount, const unsigned int* idx, int& repaired) {
  for (int k = 0; k < 3; ++k) {
    if (idx[k] >= vertexCount) throw MeshError(MeshError::kInvalidVertexIndex);
  }
  // A repeated corner (as joining near-equal points makes of a sliver) is a degenerate face;
  // the kernel would assert on it instead of refusing it.
  if (idx[0] == idx[1] || idx[1] == idx[2] || idx[0] == idx[2]) {
    ++repaired;
    return;
  }
  const auto a = handles[idx[0]], b = handles[idx[1]], c = handles[idx[2]];
  // An invalid handle means the kernel refused the face; a detached copy keeps its geometry but
  // not its links to neighbouring faces.
  if (!target.add_face(a, b, c).is_valid()) {
    ++repaired;
    // These points are references into target's storage, which is why addDetachedFace copies them
    // before adding vertices.
    addDetachedFace(target, target.point(a), target.point(b), target.point(c));
  }
}

// Face normals are requested before the build and computed after it, so the normals also cover
// detached faces.
template <typename Build>
void buildPartsWith(std::vector<IndexedMesh>& parts, Build build) {
  muteOpenMesh();
  // Built in place: a whole mesh that stays one part is never copied.
  const std::size_t index = parts.size();
  parts.emplace_back();
  try {
    IndexedMesh& mesh = parts.back();
    mesh.request_face_normals();
    const int repaired = build(mesh);
    mesh.update_normals();
    // Any repair keeps the mesh as one part and skips the split, since detached faces would
    // otherwise become parts of their own.
    if (repaired > 0) return;
    std::vector<int> label;
    if (isSingleOrderedPart(mesh, labelParts(mesh, label))) return;
    // The mesh is moved out before pop_back destroys its slot, then its components are written
    // into `parts` in its place.
    IndexedMesh whole(std::move(mesh));
    parts.pop_back();
    whole.separateIntoConnectedComponents(parts);
  } catch (...) {
    // Drops only what this call appended, including any split components, and leaves earlier parts
    // as they were.
    parts.resize(index);
    throw;
  }
}

}  // namespace

void addDetachedFace(IndexedMesh& target, const IndexedMesh::Point& a, const IndexedMesh::Point& b,
                     const IndexedMesh::Point& c) {
  // The points may live in target's own storage, which adding a vertex can move.
  const IndexedMesh::Point pa = a, pb = b, pc = c;
  const auto va = target.add_vertex(pa);
  const auto vb = target.add_vertex(pb);
  const auto vc = target.add_vertex(pc);
  target.add_face(va, vb, vc);
}

int buildIndexedMesh(IndexedMesh& target, const aiMesh& source) {
  std::vector<OpenMesh::VertexHandle> handles;
  handles.reserve(source.mNumVertices);
  // Edges are estimated as 3/2 per face plus slack; for example, 12 triangles reserve 12 * 3 / 2 +
  // 3 = 21 edges.
  target.reserve(source.mNumVertices, std::size_t(source.mNumFaces) * 3 / 2 + 3, source.mNumFaces);
  for (unsigned int i = 0; i < source.mNumVertices; ++i) {
    const aiVector3D& v = source.mVertices[i];
    handles.push_back(target.add_vertex(IndexedMesh::Point(v.x, v.y, v.z)));
  }
  int repaired = 0;
  for (unsigned int i = 0; i < source.mNumFaces; ++i) {
    const aiFace& face = source.mFaces[i];
    // Faces that are not triangles are skipped and counted as repaired rather than rejected.
    if (face.mNumIndices != 3) {
      ++repaired;
      continue;
    }
    addTriangle(target, handles, source.mNumVertices, face.mIndices, repaired);
  }
  return repaired;
}

int buildIndexedMesh(IndexedMesh& target, const std::vector<Vertex>& vertices,
                     const std::vector<IndexedTriangle>& triangles) {
  std::vector<OpenMesh::VertexHandle> handles;
  handles.reserve(vertices.size());
  target.reserve(vertices.size(), triangles.size() * 3 / 2 + 3, triangles.size());
  for (const Vertex& v : vertices) handles.push_back(target.add_vertex(IndexedMesh::Point(v.x, v.y, v.z)));
  int repaired = 0;
  for (const IndexedTriangle& t : triangles) {
    // Copied into an array so both builders share addTriangle's index-array form.
    const unsigned int idx[3] = {t.v0, t.v1, t.v2};
    addTriangle(target, handles, vertices.size(), idx, repaired);
  }
  return repaired;
}

void buildParts(const aiMesh& source, std::vector<IndexedMesh>& parts) {
  buildPartsWith(parts, [&](IndexedMesh& m) { return buildIndexedMesh(m, source); });
}

void buildParts(const std::vector<Vertex>& vertices, const std::vector<IndexedTriangle>& triangles,
                std::vector<IndexedMesh>& parts) {
  buildPartsWith(parts, [&](IndexedMesh& m) { return buildIndexedMesh(m, vertices, triangles); });
}

}  // namespace LibZarth
