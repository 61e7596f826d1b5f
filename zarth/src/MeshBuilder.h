#pragma once

#include <vector>

#include "zarth/IndexedMesh.h"
#include "zarth/Mesh.h"

struct aiMesh;

namespace LibZarth {

// Builds `target` (empty) from an imported mesh. Faces with other than 3 corners or with a
// repeated corner are left out, faces the kernel refuses are added detached; both count as
// repaired. Throws MeshError(kInvalidVertexIndex).
int buildIndexedMesh(IndexedMesh& target, const aiMesh& source);
int buildIndexedMesh(IndexedMesh& target, const std::vector<Vertex>& vertices,
                     const std::vector<IndexedTriangle>& triangles);

// One triangle on three new vertices.
void addDetachedFace(IndexedMesh& target, const IndexedMesh::Point& a, const IndexedMesh::Point& b,
                     const IndexedMesh::Point& c);

// Labels each face with its edge-connected part (in order of first face) and tags it;
// returns the number of parts.
int labelParts(IndexedMesh& mesh, std::vector<int>& label);

// True when the mesh is one part whose vertices already come in the order of first use.
bool isSingleOrderedPart(IndexedMesh& mesh, int partCount);

// Appends the parts of one input mesh: whole when a face needed repair, else split.
void buildParts(const aiMesh& source, std::vector<IndexedMesh>& parts);
void buildParts(const std::vector<Vertex>& vertices, const std::vector<IndexedTriangle>& triangles,
                std::vector<IndexedMesh>& parts);

}  // namespace LibZarth
