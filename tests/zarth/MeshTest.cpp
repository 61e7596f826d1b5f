/*
 * These tests check Mesh loading from files and from memory, the process-wide mesh cache, and the
 * geometric queries. Loaded meshes go through the cache: identical geometry gives back the
 * existing mesh, and a name already held by a live cached mesh gets the smallest free " (n)"
 * suffix. The cache keeps entries only while a shared_ptr still holds the mesh, so tests release
 * their pointers, and the state left by one test carries into the next. cacheCount reads the cache
 * size from the text printMeshCacheInfo writes to stderr. The query tests use the twocubes
 * fixture, two 10-unit cubes ten apart along x.
 */
#include <gtest/gtest.h>

#include "ZarthTestSupport.h"

using namespace LibZarth;
using ZarthTest::fixture;

namespace {

// The report must start with "Mesh cache:\n  Count: ", and stoul reads the digits after the first
// "Count: ", stopping at the first non-digit.
std::size_t cacheCount() {
  testing::internal::CaptureStderr();
  Mesh::printMeshCacheInfo();
  const std::string text = testing::internal::GetCapturedStderr();
  const std::string key = "Count: ";
  EXPECT_EQ(text.rfind("Mesh cache:\n  Count: ", 0), 0u) << text;
  return std::stoul(text.substr(text.find(key) + key.size()));
}

// The normal defaults to zero; equality ignores normals, and loading recomputes them.
Triangle triangle(Vertex a, Vertex b, Vertex c, Vertex n = {0, 0, 0}) {
  Triangle t;
  t.vertices[0] = a;
  t.vertices[1] = b;
  t.vertices[2] = c;
  t.normal = n;
  return t;
}

}  // namespace

// Each row gives the triangles, the parts and the vertices of the first part. A missing file gives
// an empty mesh rather than an exception. Bowtie's two triangles become two parts, the first with
// three vertices.
TEST(MeshImport, FilesGiveTheirTrianglesAndParts) {
  const struct {
    const char* file;
    std::size_t triangles;
    std::size_t parts;
    std::size_t verticesOfFirst;
  } cases[] = {
      {"cube.stl", 12, 1, 8},       {"cube_ascii.stl", 12, 1, 8}, {"cube.obj", 12, 1, 8},
      {"twocubes.stl", 24, 2, 8},   {"cube_degen.stl", 12, 1, 8}, {"cube_open_top.stl", 10, 1, 8},
      {"cube_fin.stl", 13, 1, 12},  {"bowtie.stl", 2, 2, 3},      {"solid_header.stl", 12, 1, 8},
      {"empty.stl", 0, 0, 0},       {"zero_facets.stl", 0, 0, 0}, {"does-not-exist.stl", 0, 0, 0},
      // Its corners are joined into two points: the face is left out, the points stay.
      {"sliver.stl", 0, 1, 2},
  };
  for (const auto& c : cases) {
    const auto mesh = Mesh::fromFileName(fixture(c.file), "m");
    EXPECT_EQ(mesh->triangles().size(), c.triangles) << c.file;
    ASSERT_EQ(mesh->getConnectedMeshes().size(), c.parts) << c.file;
    if (c.parts) {
      EXPECT_EQ(mesh->getConnectedMeshes()[0].n_vertices(), c.verticesOfFirst) << c.file;
    }
  }
}

TEST(MeshImport, EmptyInputsGiveEmptyMeshes) {
  const std::string dir = ZarthTest::makeTempDir();
  // The ASCII file has a header and no facets. The extensionless file is an 80-byte header
  // followed by a facet count of zero, which is the binary STL layout.
  ZarthTest::writeFile(dir + "/solid.stl", "solid x\nendsolid x\n");
  ZarthTest::writeFile(dir + "/noext", std::string(80, 'x') + std::string(4, '\0'));
  // The folder, the empty ASCII solid, the zero-count file and the empty fixture all give no
  // triangles and no parts. The caller's name is dropped, but filePath keeps the path.
  for (const std::string& path : {dir, dir + "/solid.stl", dir + "/noext", fixture("empty.stl")}) {
    const auto mesh = Mesh::fromFileName(path, "named");
    EXPECT_TRUE(mesh->triangles().empty()) << path;
    EXPECT_TRUE(mesh->getConnectedMeshes().empty()) << path;
    EXPECT_EQ(mesh->name(), "") << path;
    EXPECT_EQ(mesh->filePath(), path);
  }
  const auto fromNothing = Mesh::fromMemory({}, "x", "stl");
  EXPECT_TRUE(fromNothing->triangles().empty());
  EXPECT_EQ(fromNothing->name(), "");
}

// A NaN or infinite coordinate makes fromFileName throw kOpenForReadFailed with the file's path.
// The same bytes passed to fromMemory give an empty mesh with no name; the extension passed is the
// last three letters of the file name.
TEST(MeshImport, CoordinatesThatAreNoFiniteNumberGiveNoMesh) {
  for (const char* name : {"nan_corner.stl", "inf_corner.stl", "nan_solid_header.stl", "nan_degenerate.stl",
                           "inf_ascii.stl", "nan_ascii.stl", "nan_vertex.obj"}) {
    const std::string path = fixture(name);
    try {
      Mesh::fromFileName(path, "n");
      ADD_FAILURE() << name << " imported";
    } catch (const IOError& e) {
      EXPECT_EQ(e.type, IOError::kOpenForReadFailed) << name;
      EXPECT_EQ(e.path, path);
    }
    const std::string bytes = ZarthTest::readFile(path);
    const auto mesh = Mesh::fromMemory(std::vector<char>(bytes.begin(), bytes.end()), "n",
                                       std::string(name).substr(std::string(name).size() - 3));
    EXPECT_TRUE(mesh->triangles().empty()) << name;
    EXPECT_TRUE(mesh->getConnectedMeshes().empty()) << name;
    EXPECT_EQ(mesh->name(), "") << name;
  }
  // A coordinate near the largest float is still finite and is accepted.
  const auto huge = Mesh::fromFileName(fixture("huge_finite.stl"), "huge");
  EXPECT_EQ(huge->triangles().size(), 1u);
  EXPECT_EQ(huge->aabb().max().x(), 3.4e38f);
}

// A binary file whose header begins with "solid" still loads as binary, keeps the caller's name
// and is left unchanged on disk.
TEST(MeshImport, SolidHeaderBinaryKeepsCallersNameAndFile) {
  const std::string before = ZarthTest::readFile(fixture("solid_header.stl"));
  const auto mesh = Mesh::fromFileName(fixture("solid_header.stl"), "caller");
  EXPECT_EQ(mesh->triangles().size(), 12u);
  EXPECT_EQ(mesh->name(), "caller");
  EXPECT_EQ(ZarthTest::readFile(fixture("solid_header.stl")), before);
}

// The file's normals are ignored. Each normal is the normalized cross product (b − a) × (c − a) of
// the corners in order, so only the two top triangles point up.
TEST(MeshImport, NormalsComeFromTheCorners) {
  const auto mesh = Mesh::fromFileName(fixture("cube_wrong_normals.stl"), "n");
  ASSERT_EQ(mesh->triangles().size(), 12u);
  int up = 0;
  for (const Triangle& t : mesh->triangles()) {
    const Eigen::Vector3f a(t.vertices[0].x, t.vertices[0].y, t.vertices[0].z);
    const Eigen::Vector3f b(t.vertices[1].x, t.vertices[1].y, t.vertices[1].z);
    const Eigen::Vector3f c(t.vertices[2].x, t.vertices[2].y, t.vertices[2].z);
    const Eigen::Vector3f expected = (b - a).cross(c - a).normalized();
    EXPECT_NEAR((Eigen::Vector3f(t.normal.x, t.normal.y, t.normal.z) - expected).norm(), 0.f, 1e-6f);
    if (t.normal.z > 0.5f) ++up;
  }
  EXPECT_EQ(up, 2);
  EXPECT_EQ(mesh->aabb().min(), Eigen::Vector3f(0, 0, 0));
  EXPECT_EQ(mesh->aabb().max(), Eigen::Vector3f(10, 10, 10));
}

// Meshes loaded from memory have no file path but keep the given name; this cube is shifted to
// start at x = 20.
TEST(MeshImport, FromMemoryReadsStlBytes) {
  const std::string bytes = ZarthTest::readFile(fixture("cube_shifted.stl"));
  const auto mesh = Mesh::fromMemory(std::vector<char>(bytes.begin(), bytes.end()), "mem", "stl");
  EXPECT_EQ(mesh->triangles().size(), 12u);
  EXPECT_EQ(mesh->name(), "mem");
  EXPECT_EQ(mesh->filePath(), "");
  EXPECT_EQ(mesh->aabb().min().x(), 20.f);
}

// The ASCII and binary cubes have the same geometry, so the second load returns the first mesh
// with its name "first". Once both pointers are released, the entry expires and a new load takes
// the name "third".
TEST(MeshCache, IdenticalGeometryIsShared) {
  auto first = Mesh::fromFileName(fixture("cube.stl"), "first");
  auto second = Mesh::fromFileName(fixture("cube_ascii.stl"), "second");
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(second->name(), "first");
  const Mesh* old = first.get();
  first.reset();
  second.reset();
  auto third = Mesh::fromFileName(fixture("cube.stl"), "third");
  EXPECT_EQ(third->name(), "third");
  (void)old;
}

// Different geometry under a held name gets "part (1)". Releasing the first mesh frees "part" for
// the next load.
TEST(MeshCache, DuplicateNamesAreNumberedAndReused) {
  auto a = Mesh::fromFileName(fixture("cube.stl"), "part");
  auto b = Mesh::fromFileName(fixture("cube_shifted.stl"), "part");
  EXPECT_EQ(a->name(), "part");
  EXPECT_EQ(b->name(), "part (1)");
  a.reset();
  auto c = Mesh::fromFileName(fixture("twocubes.stl"), "part");
  EXPECT_EQ(c->name(), "part");
}

namespace {

// A cached mesh of one triangle at x, named before it enters the cache, as the factories do.
std::shared_ptr<Mesh> cachedTriangle(float x, const std::string& name) {
  // The mesh starts outside the cache and gets its name before moveToMeshCache, the same order the
  // factories use.
  auto mesh = Mesh::emptyMesh("", false);
  mesh->addTriangle(triangle({x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}));
  mesh->setName(name);
  return Mesh::moveToMeshCache(mesh);
}

}  // namespace

TEST(MeshCache, DuplicateNumbersFollowTheLiveCachedMeshes) {
  std::vector<std::shared_ptr<Mesh>> live;
  // The four live meshes hold p, p (1), p (2) and p (3).
  for (int i = 0; i < 4; ++i) live.push_back(cachedTriangle(float(i), "p"));
  EXPECT_EQ(live[3]->name(), "p (3)");
  // The smallest number no live cached mesh of the name holds, not one past the highest.
  live[1].reset();
  live[2].reset();
  // The temporary holds p (1) only until the end of the statement, so the next mesh takes p (1)
  // again, and the one after that takes p (2).
  EXPECT_EQ(cachedTriangle(10, "p")->name(), "p (1)");
  auto again = cachedTriangle(11, "p");
  EXPECT_EQ(again->name(), "p (1)");
  auto next = cachedTriangle(12, "p");
  EXPECT_EQ(next->name(), "p (2)");
  // Names are compared byte for byte.
  EXPECT_EQ(cachedTriangle(13, "P")->name(), "P");
  EXPECT_EQ(cachedTriangle(14, "p ")->name(), "p ");
  // A mesh outside the cache takes a number but holds none.
  auto outside = Mesh::emptyMesh("p", false);
  // Live meshes hold 0 (live[0]), 1 (again), 2 (next) and 3 (live[3]), so the uncached mesh gets p
  // (4). Because it does not hold 4, the next cached mesh also gets p (4).
  EXPECT_EQ(outside->name(), "p (4)");
  EXPECT_EQ(cachedTriangle(15, "p")->name(), "p (4)");
  // Renaming a cached mesh counts the mesh itself, with its number reset to 0.
  live[0]->setName("p");
  EXPECT_EQ(live[0]->name(), "p (4)");
  live[0]->setName("q");
  EXPECT_EQ(live[0]->name(), "q (1)");
  EXPECT_EQ(cachedTriangle(16, "p")->name(), "p");
  // Identical geometry keeps the cached mesh and its name.
  auto same = cachedTriangle(3, "other");
  EXPECT_EQ(same.get(), live[3].get());
  EXPECT_EQ(same->name(), "p (3)");
}

// Once numbers 0 to 65535 are all held, the next mesh gets the bare base name. Releasing number
// 40000 makes it the smallest free number again.
TEST(MeshCache, AllDuplicateNumbersTakenGivesTheBaseName) {
  std::vector<std::shared_ptr<Mesh>> live;
  for (int i = 0; i < 65536; ++i) live.push_back(cachedTriangle(float(i), "full"));
  EXPECT_EQ(live[65535]->name(), "full (65535)");
  EXPECT_EQ(cachedTriangle(-1, "full")->name(), "full");
  live[40000].reset();
  EXPECT_EQ(cachedTriangle(-2, "full")->name(), "full (40000)");
}

// The cache matches a mesh by its current triangles: after one is added, after assignment from
// another mesh, and with −0 equal to 0.
TEST(MeshCache, ChangedGeometryIsFoundAgain) {
  auto grown = cachedTriangle(0, "grown");
  grown->addTriangle(triangle({5, 0, 0}, {6, 0, 0}, {5, 1, 0}));
  auto twin = Mesh::emptyMesh("", false);
  twin->addTriangle(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  twin->addTriangle(triangle({5, 0, 0}, {6, 0, 0}, {5, 1, 0}));
  EXPECT_EQ(Mesh::moveToMeshCache(twin).get(), grown.get());
  // A cached mesh assigned another's triangles.
  auto assigned = cachedTriangle(20, "assigned");
  auto source = Mesh::emptyMesh("", false);
  source->addTriangle(triangle({30, 0, 0}, {31, 0, 0}, {30, 1, 0}));
  *assigned = *source;
  EXPECT_EQ(Mesh::moveToMeshCache(std::make_shared<Mesh>(*source)).get(), assigned.get());
  // -0 and 0 are equal corners.
  auto negative = cachedTriangle(-0.f, "zero");
  auto positive = Mesh::emptyMesh("", false);
  positive->addTriangle(triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(Mesh::moveToMeshCache(positive).get(), negative.get());
}

TEST(MeshCache, ExpiredEntriesArePruned) {
  // Each of the five temporaries expires at the end of its statement. The count of 1 means only
  // the live sixth mesh is left, so expired entries are removed.
  for (int i = 0; i < 5; ++i) Mesh::fromFileName(fixture(i % 2 ? "cube.stl" : "twocubes.stl"), "x");
  auto sixth = Mesh::fromFileName(fixture("cube_shifted.stl"), "x");
  EXPECT_EQ(cacheCount(), 1u);
}

TEST(MeshCache, EmptyMeshesAndUncachedCopies) {
  // With true, emptyMesh returns one shared mesh whatever name is given. With false, it returns a
  // separate mesh that keeps its own name.
  auto a = Mesh::emptyMesh("a", true);
  auto b = Mesh::emptyMesh("b", true);
  EXPECT_EQ(a.get(), b.get());
  auto c = Mesh::emptyMesh("c", false);
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(c->name(), "c");
  auto cube = Mesh::fromFileName(fixture("cube.stl"), "cube");
  // The copy compares equal to the cube and keeps its parts. moveToMeshCache returns the cached
  // mesh, not the stack copy.
  Mesh copy(*cube);
  EXPECT_EQ(copy.getConnectedMeshes().size(), 1u);
  EXPECT_TRUE(copy == *cube);
  EXPECT_NE(Mesh::moveToMeshCache(std::make_shared<Mesh>(copy)).get(), &copy);
}

// Equality compares corners in order and ignores normals. A NaN corner compares unequal, so a mesh
// that has one is not equal to itself.
TEST(MeshQueries, EqualityComparesCornersInOrder) {
  auto a = Mesh::emptyMesh("a", false);
  auto b = Mesh::emptyMesh("b", false);
  const Triangle t1 = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const Triangle t2 = triangle({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
  a->addTriangle(t1);
  a->addTriangle(t2);
  Triangle t1n = t1;
  t1n.normal = {5, 5, 5};
  b->addTriangle(t1n);
  b->addTriangle(t2);
  EXPECT_TRUE(*a == *b);
  auto c = Mesh::emptyMesh("c", false);
  c->addTriangle(t2);
  c->addTriangle(t1);
  EXPECT_FALSE(*a == *c);
  auto nan = Mesh::emptyMesh("nan", false);
  nan->addTriangle(triangle({NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_FALSE(*nan == *nan);
}

TEST(MeshQueries, Boxes) {
  auto mesh = Mesh::fromFileName(fixture("twocubes.stl"), "box");
  // With the identity transform the box equals aabb(). Moving up 5 in z shifts the minimum to z =
  // 5. An empty mesh gives an empty box, and after updateAabb its minimum is greater than its
  // maximum.
  EXPECT_TRUE(mesh->nonLocalAabb(Eigen::Matrix4f::Identity()).isApprox(mesh->aabb()));
  Eigen::Matrix4f shift = Eigen::Matrix4f::Identity();
  shift(2, 3) = 5;
  EXPECT_EQ(mesh->nonLocalAabb(shift).min(), Eigen::Vector3f(0, 0, 5));
  auto empty = Mesh::emptyMesh("e", false);
  EXPECT_TRUE(empty->nonLocalAabb(Eigen::Matrix4f::Identity()).isEmpty());
  empty->updateAabb();
  EXPECT_GT(empty->aabb().min().x(), empty->aabb().max().x());
}

TEST(MeshQueries, RayHits) {
  auto mesh = Mesh::fromFileName(fixture("twocubes.stl"), "ray");
  // t is a distance along the direction. Starting at x = −5 the first cube's side is 5 away;
  // starting at x = 2 the far side at x = 10 is 8 away. A ray that hits the overall box but no
  // triangle sets t to −1, and a zero direction finds nothing.
  float t = 42.f;
  // Misses the box: t untouched.
  EXPECT_FALSE(mesh->intersectRay(Eigen::Vector3f(-5, 50, 5), Eigen::Vector3f(1, 0, 0), &t));
  EXPECT_EQ(t, 42.f);
  // Through the box between the cubes: no triangle.
  EXPECT_FALSE(mesh->intersectRay(Eigen::Vector3f(15, 5, -5), Eigen::Vector3f(0, 0, 1), &t));
  EXPECT_EQ(t, -1.f);
  // From outside onto the first cube.
  EXPECT_TRUE(mesh->intersectRay(Eigen::Vector3f(-5, 5, 5), Eigen::Vector3f(1, 0, 0), &t));
  EXPECT_FLOAT_EQ(t, 5.f);
  // From inside the first cube, near its left side: the side ahead, not the one behind.
  EXPECT_TRUE(mesh->intersectRay(Eigen::Vector3f(2, 5, 5), Eigen::Vector3f(1, 0, 0), &t));
  EXPECT_FLOAT_EQ(t, 8.f);
  // Pointing away from everything, from inside the box.
  EXPECT_FALSE(mesh->intersectRay(Eigen::Vector3f(25, 5, 5), Eigen::Vector3f(0, 0, 0), &t));
}

TEST(MeshQueries, TransformedParts) {
  auto mesh = Mesh::fromFileName(fixture("twocubes.stl"), "moved");
  // The output is resized to the two parts even though it starts with three. The transform moves
  // the output and leaves the mesh's own parts unchanged.
  std::vector<IndexedMesh> out(3);
  mesh->getTransformedConnectedMeshes(ZarthTest::translation(0, 0, 100), out);
  ASSERT_EQ(out.size(), 2u);
  for (auto v : out[0].vertices()) EXPECT_GE(out[0].point(v)[2], 100.0);
  EXPECT_EQ(mesh->getConnectedMeshes()[0].point(OpenMesh::VertexHandle(0))[2], out[0].point(OpenMesh::VertexHandle(0))[2] - 100);
  // Each concatenation appends both cubes: two calls give 2 × 2 × 8 = 32 vertices and 2 × 2 × 12 =
  // 48 faces.
  IndexedMesh target;
  mesh->concatenateConnectedMeshes(ZarthTest::translation(1, 0, 0), target);
  mesh->concatenateConnectedMeshes(Transform(), target);
  EXPECT_EQ(target.n_vertices(), 32u);
  EXPECT_EQ(target.n_faces(), 48u);
  EXPECT_EQ(mesh->getConnectedMeshesManifoldness(), std::vector<bool>({true, true}));
  EXPECT_TRUE(mesh->isManifold());
  EXPECT_TRUE(mesh->isWatertight());
  EXPECT_FALSE(Mesh::fromFileName(fixture("cube_open_top.stl"), "open")->isWatertight());
}

TEST(MeshQueries, TriangleListBecomesParts) {
  std::vector<Vertex> vertices;
  std::vector<IndexedTriangle> triangles;
  ZarthTest::cubeLists(10, Eigen::Vector3f(0, 0, 0), vertices, triangles);
  ZarthTest::cubeLists(10, Eigen::Vector3f(20, 0, 0), vertices, triangles);
  auto mesh = Mesh::emptyMesh("list", false);
  // The list fills only the parts; triangles stay empty until readFromMeshes rebuilds them and
  // renames the mesh. The second cube spans x = 20 to 30.
  mesh->meshFromTriangleList(vertices, triangles);
  EXPECT_EQ(mesh->getConnectedMeshes().size(), 2u);
  EXPECT_TRUE(mesh->triangles().empty());
  mesh->readFromMeshes("rebuilt");
  EXPECT_EQ(mesh->triangles().size(), 24u);
  EXPECT_EQ(mesh->name(), "rebuilt");
  EXPECT_EQ(mesh->aabb().max().x(), 30.f);
  // An index one past the last vertex throws MeshError, and the two earlier parts stay in place.
  triangles.push_back({0, 1, static_cast<std::uint32_t>(vertices.size())});
  EXPECT_THROW(mesh->meshFromTriangleList(vertices, triangles), MeshError);
  EXPECT_EQ(mesh->getConnectedMeshes().size(), 2u);
}
