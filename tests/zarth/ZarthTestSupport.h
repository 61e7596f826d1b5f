#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "zarth/Zarth.h"

namespace ZarthTest {

// A generated fixture file.
inline std::string fixture(const std::string& name) { return std::string(ZARTH_FIXTURE_DIR) + "/" + name; }

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A fresh folder under the test's private temporary folder.
inline std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarth-XXXXXX";
  if (!mkdtemp(&pattern[0])) std::abort();
  return pattern;
}

// Number of directory entries other than . and ..
int entryCount(const std::string& dir);

inline LibZarth::Transform translation(float x, float y, float z) {
  return LibZarth::Transform(Eigen::Vector3f(x, y, z), Eigen::Quaternionf::Identity(), Eigen::Vector3f(1, 1, 1));
}

// A cube of `size` mm at `offset`, as a vertex and face list (outward faces).
void cubeLists(float size, const Eigen::Vector3f& offset, std::vector<LibZarth::Vertex>& vertices,
               std::vector<LibZarth::IndexedTriangle>& triangles);

}  // namespace ZarthTest
