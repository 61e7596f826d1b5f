/*
 * Adds checks for manifoldness and watertightness to an OpenMesh triangle mesh, and splits it into
 * connected parts. labelParts floods faces across shared edges, with the tagged bit as its visited
 * mark. isSingleOrderedPart detects a mesh that can be moved out unchanged. Otherwise
 * separateIntoConnectedComponents counts, reserves and rebuilds each part at the end of the
 * caller's vector, then empties this mesh.
 */
#include "zarth/IndexedMesh.h"

#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#pragma GCC visibility push(default)
template class OpenMesh::PolyMeshT<
    OpenMesh::TriMesh_ArrayKernel_GeneratorT<LibZarth::AdaptorTraits>::AttribKernel>;
template class OpenMesh::TriMeshT<
    OpenMesh::TriMesh_ArrayKernel_GeneratorT<LibZarth::AdaptorTraits>::AttribKernel>;
#pragma GCC visibility pop

namespace LibZarth {

IndexedMesh::IndexedMesh() = default;
IndexedMesh::IndexedMesh(const IndexedMesh& other) = default;
IndexedMesh::IndexedMesh(IndexedMesh&& other) = default;
IndexedMesh& IndexedMesh::operator=(const IndexedMesh& other) = default;
IndexedMesh& IndexedMesh::operator=(IndexedMesh&& other) = default;
IndexedMesh::~IndexedMesh() = default;

// Fails on the first face that is not simply connected, then on any edge that is not a simple
// link, then on any non-manifold vertex. An empty mesh passes.
bool IndexedMesh::isManifold() const {
  for (auto f : faces()) {
    if (!is_simply_connected(f)) return false;
  }
  for (auto e : edges()) {
    if (!is_simple_link(e)) return false;
  }
  for (auto v : vertices()) {
    if (!is_manifold(v)) return false;
  }
  return true;
}

// Without allowPerpendicularBoundary, any boundary face fails at once. With it, every boundary
// edge must be perpendicular to direction, with |cos| at most 1e-6. For example, with direction
// (0,0,1) an open rim lying in the XY plane passes, while a slanted boundary edge fails.
bool IndexedMesh::isWatertight(bool allowPerpendicularBoundary, OpenMesh::VectorT<double, 3> direction) const {
  direction /= direction.norm();
  bool result = true;
  for (auto f : faces()) {
    if (!is_boundary(f, true)) continue;
    if (!allowPerpendicularBoundary) return false;
    for (auto fh : fh_range(f)) {
      const auto e = edge_handle(fh);
      if (!is_boundary(e)) continue;
      const auto h = halfedge_handle(e, 0);
      auto d = point(to_vertex_handle(h)) - point(from_vertex_handle(h));
      d /= d.norm();
      const double c = OpenMesh::dot(d, direction);
      if (c > 1e-6 || c < -1e-6) result = false;
    }
  }
  return result;
}

// Marks the face and pushes each untagged neighbour across a non-boundary edge. A neighbour can be
// pushed more than once, so the caller skips faces it has already labelled.
void IndexedMesh::tagSelfAndNeighbors(OpenMesh::FaceHandle face, std::vector<OpenMesh::FaceHandle>& stack) {
  status(face).set_tagged(true);
  for (auto fh : fh_range(face)) {
    const auto opposite = opposite_halfedge_handle(fh);
    if (is_boundary(opposite)) continue;
    const auto neighbour = face_handle(opposite);
    if (neighbour.is_valid() && !status(neighbour).tagged()) stack.push_back(neighbour);
  }
}

// True only when there is one part, no vertex is deleted, and vertices first appear in face order
// as 0, 1, 2 and so on, which is the numbering a rebuild would produce.
bool isSingleOrderedPart(IndexedMesh& mesh, int partCount) {
  if (partCount != 1) return false;
  if (mesh.has_vertex_status()) {
    for (auto v : mesh.all_vertices()) {
      if (mesh.status(v).deleted()) return false;
    }
  }
  int next = 0;
  for (auto f : mesh.faces()) {
    for (auto v : mesh.fv_range(f)) {
      if (v.idx() == next) {
        ++next;
      } else if (v.idx() > next) {
        return false;
      }
    }
  }
  // No deleted faces either: the range skips them.
  return static_cast<std::size_t>(next) == mesh.n_vertices() &&
         static_cast<std::size_t>(std::distance(mesh.faces().begin(), mesh.faces().end())) == mesh.n_faces();
}

// Gives each face a part number starting at 0, by a depth-first flood from every face not yet
// labelled, and returns the number of parts. Tags are cleared first because tagSelfAndNeighbors
// reads them.
int labelParts(IndexedMesh& mesh, std::vector<int>& label) {
  for (auto f : mesh.faces()) mesh.status(f).set_tagged(false);
  label.assign(mesh.n_faces(), -1);
  std::vector<OpenMesh::FaceHandle> stack;
  int partCount = 0;
  for (auto f : mesh.faces()) {
    if (label[f.idx()] != -1) continue;
    stack.clear();
    stack.push_back(f);
    while (!stack.empty()) {
      const OpenMesh::FaceHandle g = stack.back();
      stack.pop_back();
      if (label[g.idx()] != -1) continue;
      label[g.idx()] = partCount;
      mesh.tagSelfAndNeighbors(g, stack);
    }
    ++partCount;
  }
  return partCount;
}

void IndexedMesh::separateIntoConnectedComponents(std::vector<IndexedMesh>& parts) {
  // Label every face once with its part, then build each part from its faces.
  const int unlabelled = -1;
  std::vector<int> label;
  const int partCount = labelParts(*this, label);
  // With no faces there is nothing to hand out, so the mesh is only emptied.
  if (partCount == 0) {
    clean();
    return;
  }
  if (isSingleOrderedPart(*this, partCount)) {
    // The mesh is its own only part, already in the order a rebuild would give.
    parts.push_back(std::move(*this));
    *this = IndexedMesh();
    return;
  }

  const bool hasFaceNormals = has_face_normals();
  // The parts are built in place at the end of `parts` (which must not hold this mesh).
  const std::size_t first = parts.size();
  parts.resize(first + static_cast<std::size_t>(partCount));
  IndexedMesh* built = parts.data() + first;
  std::vector<int> vertexPart(n_vertices(), -1);
  std::vector<OpenMesh::VertexHandle> vertexMap(n_vertices());
  // Sized up front: many small parts otherwise spend their time growing vectors.
  const std::size_t builtCount = static_cast<std::size_t>(partCount);
  // The first pass counts faces and vertices per part, only to size the reservations below.
  std::vector<std::size_t> partFaces(builtCount, 0), partVertices(builtCount, 0);
  for (auto f : faces()) {
    const int p = label[f.idx()];
    if (p == unlabelled) continue;
    ++partFaces[static_cast<std::size_t>(p)];
    for (auto v : fv_range(f)) {
      if (vertexPart[v.idx()] != p) {
        vertexPart[v.idx()] = p;
        ++partVertices[static_cast<std::size_t>(p)];
      }
    }
  }
  // Reset so that the second pass can reuse vertexPart to mark vertices already copied into part
  // p.
  std::fill(vertexPart.begin(), vertexPart.end(), -1);
  for (std::size_t p = 0; p < builtCount; ++p) {
    // The edge reservation of faces*3/2 + 3 is about the edge count of a closed triangle mesh; 100
    // faces reserve 153 edges.
    built[p].reserve(partVertices[p], partFaces[p] * 3 / 2 + 3, partFaces[p]);
    if (hasFaceNormals) built[p].request_face_normals();
  }
  for (auto f : faces()) {
    const int p = label[f.idx()];
    if (p == unlabelled) continue;
    IndexedMesh& part = built[static_cast<std::size_t>(p)];
    OpenMesh::VertexHandle corners[3];
    int n = 0;
    for (auto v : fv_range(f)) {
      if (n < 3) corners[n] = v;
      ++n;
    }
    // The kernel asserts on a face that repeats a corner; such a face has no area to keep.
    if (n != 3 || corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) continue;
    for (OpenMesh::VertexHandle& v : corners) {
      // A vertex is copied the first time it is met for part p, and later faces reuse its new
      // handle from vertexMap.
      if (vertexPart[v.idx()] != p) {
        vertexPart[v.idx()] = p;
        vertexMap[v.idx()] = part.add_vertex(point(v));
      }
      v = vertexMap[v.idx()];
    }
    OpenMesh::FaceHandle nf = part.add_face(corners[0], corners[1], corners[2]);
    if (!nf.is_valid()) {
      // The source face was accepted, so only an odd source (a detached copy sharing
      // nothing) can get here; keep it detached.
      const IndexedMesh::Point pa = part.point(corners[0]), pb = part.point(corners[1]), pc = part.point(corners[2]);
      nf = part.add_face(part.add_vertex(pa), part.add_vertex(pb), part.add_vertex(pc));
    }
    part.status(nf).set_tagged(true);
    // Normals are copied rather than recomputed, so each part keeps the source's face normals
    // exactly.
    if (hasFaceNormals) part.set_normal(nf, normal(f));
  }
  // The source is emptied only after every part is built, because the loops above read its points
  // and normals.
  clean();
}

}  // namespace LibZarth
