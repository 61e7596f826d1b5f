/*
 * Defines the two helpers that the support header declares without inline bodies: counting
 * directory entries and emitting an axis-aligned cube as vertex and triangle lists.
 */
#include "ZarthTestSupport.h"

#include <dirent.h>

namespace ZarthTest {

int entryCount(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  // Returns -1 when the folder cannot be opened, so that case stays apart from an empty folder,
  // which gives 0.
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  closedir(d);
  return n;
}

void cubeLists(float size, const Eigen::Vector3f& offset, std::vector<LibZarth::Vertex>& vertices,
               std::vector<LibZarth::IndexedTriangle>& triangles) {
  // Indices start after any vertices already in the list, so a second cube appended to the same
  // lists points at its own corners.
  const std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
  for (int i = 0; i < 8; ++i) {
    const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    vertices.push_back(LibZarth::Vertex{offset.x() + size * corner[i][0], offset.y() + size * corner[i][1],
                                        offset.z() + size * corner[i][2]});
  }
  // Each row is one side as a quad (bottom, top, front, back, left, right), split into triangles
  // (s0, s1, s2) and (s0, s2, s3).
  const std::uint32_t sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {3, 0, 4, 7}, {1, 2, 6, 5}};
  for (const auto& s : sides) {
    triangles.push_back({base + s[0], base + s[1], base + s[2]});
    triangles.push_back({base + s[0], base + s[2], base + s[3]});
  }
}

}  // namespace ZarthTest
