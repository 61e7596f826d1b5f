// Benchmarks of the bundle library.
//   zarth_bench import FILE            Mesh::fromFileName against Assimp's ReadFile alone
//   zarth_bench split [FIXTURES]       splitting 1,000 and 8,000 separate cubes
//   zarth_bench import-anchor FILE     Assimp's import alone (the anchor of other benchmarks)
//   zarth_bench --smoke FIXTURES       every path once on small inputs, no ratios
// Figures are medians of 5 runs after a warm-up, the two sides of a ratio measured in turn; prints PASS/MISS and exits 1 on a miss.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "zarth/Zarth.h"

using namespace LibZarth;

namespace {

double seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The warm-up call is never timed. The times are sorted and the middle one taken, so with 5 runs
// it is the third fastest.
double median(const std::function<void()>& run, int runs) {
  run();  // warm-up
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(seconds(run));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The importer exactly as the library sets it up.
void assimpOnly(const std::string& path) {
  Assimp::Importer importer;
  // SortByPType drops points and lines, and RemoveComponent drops normals, texture coordinates and
  // colours, so only triangle positions reach the result.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TEXCOORDS | aiComponent_COLORS);
  const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
                                                     aiProcess_SortByPType | aiProcess_FindDegenerates |
                                                     aiProcess_RemoveComponent);
  if (!scene) std::fprintf(stderr, "assimp read nothing from %s\n", path.c_str());
}

void libraryImport(const std::string& path) {
  const std::shared_ptr<Mesh> mesh = Mesh::fromFileName(path, "bench");
  // An empty mesh is only reported, not thrown. Read errors surface as exceptions caught in main.
  if (mesh->triangles().empty()) std::fprintf(stderr, "no triangles in %s\n", path.c_str());
}  // released here, so the next run cannot be answered by the cache

// Makes cubes of side 10 placed every 20 units in rows of 100, so no two cubes touch; cube 101
// sits at (20, 20). Each cube adds 8 vertices and 12 triangles, with indices offset by base. Each
// side splits into (s0, s1, s2) and (s0, s2, s3). For 1000 cubes that is 8000 vertices and 12000
// triangles.
void cubes(int count, std::vector<Vertex>& vertices, std::vector<IndexedTriangle>& triangles) {
  static const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  static const std::uint32_t sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {3, 0, 4, 7}, {1, 2, 6, 5}};
  for (int i = 0; i < count; ++i) {
    const std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
    const float x = 20.f * (i % 100), y = 20.f * (i / 100);
    for (const auto& c : corner) vertices.push_back(Vertex{x + 10 * c[0], y + 10 * c[1], 10 * c[2]});
    for (const auto& s : sides) {
      triangles.push_back({base + s[0], base + s[1], base + s[2]});
      triangles.push_back({base + s[0], base + s[2], base + s[3]});
    }
  }
}

// Medians of two measurements taken in alternation, so that load on a shared machine
// falls on both alike.
std::pair<double, double> medians(const std::function<void()>& a, const std::function<void()>& b, int runs,
                                  const std::function<void()>& untimed = [] {}) {
  // Warms up both sides and runs the cleanup once before anything is timed.
  a();
  b();
  untimed();
  std::vector<double> ta, tb;
  for (int i = 0; i < runs; ++i) {
    ta.push_back(seconds(a));
    // The cleanup runs after every timed call on either side, so freeing never lands inside a
    // figure.
    untimed();
    tb.push_back(seconds(b));
    untimed();
  }
  std::sort(ta.begin(), ta.end());
  std::sort(tb.begin(), tb.end());
  return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

// Results of the split runs, freed between runs so that freeing is not part of the figure.
std::vector<std::shared_ptr<Mesh>> splitResults;

// The cube list is built once, outside the returned function. The shared pointers, captured by
// copy, keep the list alive for as long as the function lives. Because the cubes are disjoint, the
// part count must equal count.
std::function<void()> splitRun(int count) {
  auto vertices = std::make_shared<std::vector<Vertex>>();
  auto triangles = std::make_shared<std::vector<IndexedTriangle>>();
  cubes(count, *vertices, *triangles);
  return [=] {
    std::shared_ptr<Mesh> mesh = Mesh::emptyMesh("split", false);
    mesh->meshFromTriangleList(*vertices, *triangles);
    if (mesh->getConnectedMeshes().size() != static_cast<std::size_t>(count)) std::fprintf(stderr, "wrong part count\n");
    // Keeping the mesh here stops it from being destroyed inside the timed call.
    splitResults.push_back(mesh);
  };
}

double splitTime(int count, int runs) {
  const double t = median(splitRun(count), runs);
  // Frees the kept meshes only after timing ends.
  splitResults.clear();
  return t;
}

// A ratio equal to the goal passes. The return value becomes the exit code: 0 for a pass, 1 for a
// miss.
int verdict(const char* name, double ratio, const char* anchor, double goal) {
  const bool pass = ratio <= goal;
  std::printf("%s\n", pass ? "PASS" : "MISS");
  std::printf("%s: %.2f x %s (goal <= %g)\n", name, ratio, anchor, goal);
  return pass ? 0 : 1;
}

int importBench(const std::string& path) {
  // The library side is timed first in each round. For example, 0.30 s against 0.25 s gives 1.20,
  // which passes the goal of 1.5.
  const auto [library, assimp] = medians([&] { libraryImport(path); }, [&] { assimpOnly(path); }, 5);
  std::printf("Mesh::fromFileName %s: %.3f s\n", path.c_str(), library);
  std::printf("Assimp ReadFile alone: %.3f s\n", assimp);
  return verdict("import", library / assimp, "assimp-only", 1.5);
}

int splitBench(const std::string& fixtures) {
  // Eight times as many cubes should take about eight times as long if the split scales linearly,
  // and the goal allows 10. Quadratic growth would give about 64.
  const auto [t1000, t8000] = medians(splitRun(1000), splitRun(8000), 5, [] { splitResults.clear(); });
  std::printf("meshFromTriangleList 1000 cubes: %.3f s\n", t1000);
  std::printf("meshFromTriangleList 8000 cubes: %.3f s\n", t8000);
  // The fixture files are only printed; they take no part in the verdict.
  if (!fixtures.empty()) {
    for (const char* name : {"many_1000.stl", "many_8000.stl"}) {
      const std::string path = fixtures + "/" + name;
      std::printf("Mesh::fromFileName %s: %.3f s (Assimp alone %.3f s)\n", name, median([&] { libraryImport(path); }, 5),
                  median([&] { assimpOnly(path); }, 5));
    }
  }
  return verdict("split", t8000 / t1000, "T(1000 cubes)", 10);
}

// Runs one timed call after the warm-up, checks no ratio and always returns 0.
int smoke(const std::string& fixtures) {
  const std::string cube = fixtures + "/cube.stl";
  std::printf("Mesh::fromFileName cube.stl: %.6f s\n", median([&] { libraryImport(cube); }, 1));
  std::printf("Assimp ReadFile cube.stl: %.6f s\n", median([&] { assimpOnly(cube); }, 1));
  std::printf("meshFromTriangleList 10 cubes: %.6f s\n", splitTime(10, 1));
  std::printf("meshFromTriangleList 80 cubes: %.6f s\n", splitTime(80, 1));
  std::printf("smoke: done\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no arguments the mode is empty, which leads to the usage message.
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "import" && argc == 3) return importBench(argv[2]);
    // split accepts an optional fixtures folder, so it takes two or three arguments.
    if (mode == "split" && argc <= 3) return splitBench(argc == 3 ? argv[2] : "");
    if (mode == "import-anchor" && argc == 3) {
      const double t = median([&] { assimpOnly(argv[2]); }, 5);
      std::printf("assimp-only %s: %.3f s\n", argv[2], t);
      return 0;
    }
    if (mode == "--smoke" && argc == 3) return smoke(argv[2]);
  } catch (const IOError& e) {
    std::fprintf(stderr, "%s\n", e.formattedString().c_str());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  // Reached on an unknown mode or a wrong argument count.
  std::fprintf(stderr, "usage: zarth_bench import FILE | split [FIXTURES] | import-anchor FILE | --smoke FIXTURES\n");
  return 2;
}
