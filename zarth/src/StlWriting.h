#pragma once

#include <ostream>
#include <string>

#include "zarth/Mesh.h"

namespace LibZarth {

// (C − B) × (A − B), normalised when longer than the float epsilon.
Vertex triangleNormal(const Vertex& a, const Vertex& b, const Vertex& c);

// A number as printf's %g with precision 6, always in the C locale.
void appendNumber(std::string& out, float value);

}  // namespace LibZarth
