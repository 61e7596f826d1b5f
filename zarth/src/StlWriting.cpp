#include "StlWriting.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace LibZarth {

Vertex triangleNormal(const Vertex& a, const Vertex& b, const Vertex& c) {
  const float ux = c.x - b.x, uy = c.y - b.y, uz = c.z - b.z;
  const float vx = a.x - b.x, vy = a.y - b.y, vz = a.z - b.z;
  Vertex n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 1.1920929e-7f) {
    n.x /= length;
    n.y /= length;
    n.z /= length;
  }
  return n;
}

void appendNumber(std::string& out, float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

namespace {

Vertex moved(const Eigen::Affine3f& m, const Vertex& v) {
  const Eigen::Vector3f p = m * Eigen::Vector3f(v.x, v.y, v.z);
  return Vertex{p.x(), p.y(), p.z()};
}

// The corners and normal to write: stored, or moved with a recomputed normal.
void facetOf(const Triangle& t, const Eigen::Affine3f* m, Vertex corners[3], Vertex& normal) {
  if (!m) {
    for (int k = 0; k < 3; ++k) corners[k] = t.vertices[k];
    normal = t.normal;
    return;
  }
  for (int k = 0; k < 3; ++k) corners[k] = moved(*m, t.vertices[k]);
  normal = triangleNormal(corners[0], corners[1], corners[2]);
}

void appendTriple(std::string& out, const Vertex& v) {
  appendNumber(out, v.x);
  out += ' ';
  appendNumber(out, v.y);
  out += ' ';
  appendNumber(out, v.z);
  out += '\n';
}

void putFloat(char*& p, float value) {
  std::memcpy(p, &value, 4);  // little-endian host
  p += 4;
}

}  // namespace

void Mesh::writeStlAscii(std::ostream* stream, const Transform* transform) const {
  Eigen::Affine3f m;
  if (transform) m = transform->asAffine3f();
  std::string out;
  for (const Triangle& t : triangles_) {
    Vertex corners[3], normal;
    facetOf(t, transform ? &m : nullptr, corners, normal);
    out += " facet normal ";
    appendTriple(out, normal);
    out += "  outer loop\n";
    for (const Vertex& c : corners) {
      out += "    vertex ";
      appendTriple(out, c);
    }
    out += "  endloop\n endfacet\n";
    if (out.size() > (1 << 20)) {
      stream->write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  }
  stream->write(out.data(), static_cast<std::streamsize>(out.size()));
}

void Mesh::writeStlBinary(std::ostream* stream, const Transform* transform) const {
  Eigen::Affine3f m;
  if (transform) m = transform->asAffine3f();
  std::string out;
  char facet[50];
  for (const Triangle& t : triangles_) {
    Vertex corners[3], normal;
    facetOf(t, transform ? &m : nullptr, corners, normal);
    char* p = facet;
    putFloat(p, normal.x);
    putFloat(p, normal.y);
    putFloat(p, normal.z);
    for (const Vertex& c : corners) {
      putFloat(p, c.x);
      putFloat(p, c.y);
      putFloat(p, c.z);
    }
    p[0] = 0;
    p[1] = 0;
    out.append(facet, 50);
    if (out.size() > (1 << 20)) {
      stream->write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  }
  stream->write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace LibZarth
