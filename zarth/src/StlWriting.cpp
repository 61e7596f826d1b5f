/*
 * Writes a mesh's triangles as ASCII or binary STL facets. facetOf is the shared step for each
 * triangle. With no transform it passes the stored corners and normal through. With a transform it
 * moves the corners and recomputes the normal from them. putStlFacets packs each facet into a
 * 50-byte record. Both the streamed binary writer and meshEntryStl use it; meshEntryStl adds the
 * 84-byte header and always passes a matrix, so its normals are recomputed.
 */
#include "StlWriting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace LibZarth {

// With u = C − B and v = A − B: for A (1,0,0), B (0,0,0), C (0,1,0), u is (0,1,0), v is (1,0,0)
// and n is (0,0,−1); a degenerate triangle comes back unnormalised, at or near zero length.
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
  // std::to_chars ignores the locale, so decimal points stay '.'; 64 bytes is ample for a float at
  // 6 significant digits.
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
  // The normal is recomputed, not rotated, so scaling, including a mirroring negative scale, gives
  // the normal that matches the moved corners.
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

// Writes the float's bytes and moves the caller's cursor forward, so consecutive calls fill a
// record in order.
void putFloat(char*& p, float value) {
  std::memcpy(p, &value, 4);  // little-endian host
  p += 4;
}

// 80 header bytes plus a 4-byte count; each facet is 12 floats (48 bytes) plus a 2-byte attribute
// field.
const std::size_t kStlHeaderSize = 84;
const std::size_t kStlFacetSize = 50;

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
    // Flushing past 64 KiB keeps the text buffer bounded for large meshes.
    if (out.size() > (1 << 16)) {
      stream->write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
  }
  stream->write(out.data(), static_cast<std::streamsize>(out.size()));
}

void putStlFacets(const Triangle* triangles, std::size_t count, const Eigen::Affine3f* m, char* out) {
  char* p = out;
  for (std::size_t i = 0; i < count; ++i) {
    Vertex corners[3], normal;
    facetOf(triangles[i], m, corners, normal);
    putFloat(p, normal.x);
    putFloat(p, normal.y);
    putFloat(p, normal.z);
    for (const Vertex& c : corners) {
      putFloat(p, c.x);
      putFloat(p, c.y);
      putFloat(p, c.z);
    }
    *p++ = 0;
    *p++ = 0;
  }
}

std::vector<char> meshEntryStl(const Mesh& mesh) {
  const std::vector<Triangle>& triangles = mesh.triangles();
  // Zero-filled, so the header bytes after the label stay zero.
  std::vector<char> bytes(kStlHeaderSize + kStlFacetSize * triangles.size(), 0);
  std::memcpy(bytes.data(), "libzarth_export", 15);
  const std::uint32_t count = static_cast<std::uint32_t>(triangles.size());
  // The triangle count sits just after the 80-byte header, in host byte order.
  std::memcpy(bytes.data() + 80, &count, 4);
  // Placed by the identity, exactly as a bundle of this one mesh writes it.
  const Eigen::Affine3f identity = Transform().asAffine3f();
  putStlFacets(triangles.data(), triangles.size(), &identity, bytes.data() + kStlHeaderSize);
  return bytes;
}

void Mesh::writeStlBinary(std::ostream* stream, const Transform* transform) const {
  Eigen::Affine3f m;
  if (transform) m = transform->asAffine3f();
  // In blocks of whole facets, so a large mesh needs no second copy of itself in memory.
  const std::size_t perBlock = 20000;
  // Only facet records are written here; an empty mesh gets a zero-size block and the loop never
  // runs.
  std::vector<char> block(kStlFacetSize * std::min(perBlock, triangles_.size()));
  for (std::size_t first = 0; first < triangles_.size(); first += perBlock) {
    // The last block may be short; for example, 45000 triangles go out as 20000, 20000 and 5000.
    const std::size_t n = std::min(perBlock, triangles_.size() - first);
    putStlFacets(triangles_.data() + first, n, transform ? &m : nullptr, block.data());
    stream->write(block.data(), static_cast<std::streamsize>(kStlFacetSize * n));
  }
}

}  // namespace LibZarth
