#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "zarth/Mesh.h"

namespace LibZarth {

// (C − B) × (A − B), normalised when longer than the float epsilon.
Vertex triangleNormal(const Vertex& a, const Vertex& b, const Vertex& c);

// A number as printf's %g with precision 6, always in the C locale.
void appendNumber(std::string& out, float value);

// The 50-byte binary facets of `count` triangles, moved by `m` when it is not null, at `out`.
void putStlFacets(const Triangle* triangles, std::size_t count, const Eigen::Affine3f* m, char* out);

// A whole binary STL of one mesh in its own coordinates, as a bundle stores it.
std::vector<char> meshEntryStl(const Mesh& mesh);

}  // namespace LibZarth
