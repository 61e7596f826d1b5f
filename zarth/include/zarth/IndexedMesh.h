#pragma once

#include <vector>

#include "zarth/Export.h"

// The OpenMesh kernel is exported with the class, so a caller can use the full
// OpenMesh interface of a part.
#pragma GCC visibility push(default)
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#pragma GCC visibility pop

namespace LibZarth {

// Double-precision points; status on every element; face normals are requested per mesh.
struct ZARTH_EXPORT AdaptorTraits : public OpenMesh::DefaultTraits {
  typedef OpenMesh::VectorT<double, 3> Point;
  typedef OpenMesh::VectorT<double, 3> Normal;
  VertexAttributes(OpenMesh::Attributes::Status);
  HalfedgeAttributes(OpenMesh::Attributes::Status);
  EdgeAttributes(OpenMesh::Attributes::Status);
  FaceAttributes(OpenMesh::Attributes::Status);
};

}  // namespace LibZarth

#pragma GCC visibility push(default)
extern template class OpenMesh::PolyMeshT<
    OpenMesh::TriMesh_ArrayKernel_GeneratorT<LibZarth::AdaptorTraits>::AttribKernel>;
extern template class OpenMesh::TriMeshT<
    OpenMesh::TriMesh_ArrayKernel_GeneratorT<LibZarth::AdaptorTraits>::AttribKernel>;
#pragma GCC visibility pop

namespace LibZarth {

// One connected part of a mesh, in the units of the input (millimetres).
class ZARTH_EXPORT IndexedMesh : public OpenMesh::TriMesh_ArrayKernelT<AdaptorTraits> {
 public:
  IndexedMesh();
  IndexedMesh(const IndexedMesh& other);
  IndexedMesh(IndexedMesh&& other);
  IndexedMesh& operator=(const IndexedMesh& other);
  IndexedMesh& operator=(IndexedMesh&& other);
  virtual ~IndexedMesh();

  // Faces simply connected, edges simple links and vertices manifold; true when empty.
  bool isManifold() const;

  // False when a face touches the boundary, unless allowPerpendicularBoundary is true
  // and every boundary edge lies perpendicular to `direction` (within 1e-6 of the cosine).
  bool isWatertight(bool allowPerpendicularBoundary, OpenMesh::VectorT<double, 3> direction) const;

  // Appends the edge-connected parts to `parts`, in the order of their first face; inside
  // a part faces keep their order and vertices come in the order of first use. This mesh
  // ends without faces. The part's faces carry TAGGED. `parts` must not hold this mesh.
  void separateIntoConnectedComponents(std::vector<IndexedMesh>& parts);

  // One flood-fill step: tags `face` and pushes its untagged edge neighbours.
  void tagSelfAndNeighbors(OpenMesh::FaceHandle face, std::vector<OpenMesh::FaceHandle>& stack);
};

}  // namespace LibZarth
