/*
 * Checks how a mesh built from vertex and triangle lists splits into connected parts, and what
 * manifold and watertight state each part reports. Helpers in the anonymous namespace build a cube
 * from the support cube lists, optionally without its top or front side. They can also add a fin
 * triangle or wrap literal lists. split() loads the lists into a fresh empty Mesh and returns its
 * connected parts. The table-driven tests loop over labelled cases and attach the label to every
 * failure.
 */
#include <gtest/gtest.h>

#include "ZarthTestSupport.h"

using namespace LibZarth;
using Dir = OpenMesh::VectorT<double, 3>;

namespace {

// Triangle indices refer to positions in vertices, as meshFromTriangleList expects.
struct Lists {
  std::vector<Vertex> vertices;
  std::vector<IndexedTriangle> triangles;
};

Lists cube(bool withoutTop = false, bool withoutFront = false) {
  Lists l;
  ZarthTest::cubeLists(10, Eigen::Vector3f(0, 0, 0), l.vertices, l.triangles);
  std::vector<IndexedTriangle> kept;
  for (std::size_t i = 0; i < l.triangles.size(); ++i) {
    // cubeLists emits two triangles per side in the order of its sides table, so i / 2 names the
    // side; for example, triangles 2 and 3 form side 1, the corners at z = size.
    const std::size_t side = i / 2;  // bottom, top, front, back, left, right
    if ((withoutTop && side == 1) || (withoutFront && side == 2)) continue;
    kept.push_back(l.triangles[i]);
  }
  // Only triangles are dropped, so an open cube still has all 8 vertices but only 10 faces.
  l.triangles = kept;
  return l;
}

// A closed cube with one more triangle hanging off its edge 0-1.
Lists cubeWithFin() {
  Lists l = cube();
  // The new vertex gets index 8 after the cube's 0..7 and sits at y = -5, so the fin sticks out
  // from the cube's y = 0 side along edge 0-1.
  l.vertices.push_back({5, -5, 5});
  l.triangles.push_back({0, 1, 8});
  return l;
}

std::vector<IndexedMesh> split(const Lists& l) {
  auto mesh = Mesh::emptyMesh("t", false);
  mesh->meshFromTriangleList(l.vertices, l.triangles);
  return mesh->getConnectedMeshes();
}

Lists flat(std::initializer_list<Vertex> vertices, std::initializer_list<IndexedTriangle> triangles) {
  return Lists{vertices, triangles};
}

}  // namespace

TEST(Topology, ConnectedParts) {
  Lists twoCubes = cube();
  // cubeLists offsets the new indices by the 8 vertices already present, and the second cube at x
  // = 20 touches nothing, so two parts of (8, 12) are expected.
  ZarthTest::cubeLists(10, Eigen::Vector3f(20, 0, 0), twoCubes.vertices, twoCubes.triangles);
  const Lists fin = cubeWithFin();
  // Expected parts are listed in order as (vertices, faces). "share one vertex" gives two 3-vertex
  // parts from 5 input vertices, so the shared vertex 2 appears in both. "complex edge" expects 12
  // vertices although the input has 9. "repeated corner alone" keeps both vertices and no face.
  const struct {
    const char* what;
    Lists input;
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // vertices, faces
  } cases[] = {
      {"two cubes", twoCubes, {{8, 12}, {8, 12}}},
      {"share one vertex", flat({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {{0, 1, 2}, {2, 3, 4}}), {{3, 1}, {3, 1}}},
      {"share an edge", flat({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}), {{4, 2}}},
      // A third face on one edge is added detached and keeps the whole input as one part.
      {"complex edge", fin, {{12, 13}}},
      // A face that repeats a corner is left out and keeps the input whole.
      {"repeated corner", flat({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 0, 1}}), {{3, 1}}},
      {"repeated corner alone", flat({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 1}}), {{2, 0}}},
      {"nothing", Lists{}, {}},
  };
  for (const auto& c : cases) {
    const auto parts = split(c.input);
    // ASSERT_EQ returns from the whole test on a count mismatch, so parts[i] is never read past
    // its end, but later cases then go unchecked.
    ASSERT_EQ(parts.size(), c.parts.size()) << c.what;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].n_vertices(), c.parts[i].first) << c.what << " part " << i;
      EXPECT_EQ(parts[i].n_faces(), c.parts[i].second) << c.what << " part " << i;
    }
  }
}

// The extra index equals vertices.size(), 8, which is one past the last vertex.
TEST(Topology, OutOfRangeIndexThrowsAndAppendsNothing) {
  auto mesh = Mesh::emptyMesh("bad", false);
  Lists l = cube();
  l.triangles.push_back({0, 1, static_cast<std::uint32_t>(l.vertices.size())});
  try {
    mesh->meshFromTriangleList(l.vertices, l.triangles);
    // Reached only if no exception was thrown.
    FAIL();
  } catch (const MeshError& e) {
    EXPECT_EQ(e.type, MeshError::kInvalidVertexIndex);
  }
  // Not even the twelve valid cube faces listed before the bad one may remain after the throw.
  EXPECT_TRUE(mesh->getConnectedMeshes().empty());
}

// The triangle near the origin is listed first, so it must become part 0 even though its vertices
// come last in the input.
TEST(Topology, PartOrderFaceOrderAndVertexOrder) {
  // Faces interleaved between two far-apart triangles pairs: parts by first face.
  Lists l = flat({{100, 0, 0}, {101, 0, 0}, {101, 1, 0}, {100, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}},
                 {{4, 5, 6}, {0, 1, 2}, {0, 2, 3}});
  const auto parts = split(l);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].n_faces(), 1u);
  // Part 0's vertex 0 is input vertex 4 (x = 0), so vertices are renumbered per part.
  EXPECT_EQ(parts[0].point(OpenMesh::VertexHandle(0))[0], 0.0);
  ASSERT_EQ(parts[1].n_faces(), 2u);
  // Vertices in order of first use: 0, 1, 2, then 3.
  const double xs[] = {100, 101, 101, 100};
  const double ys[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(parts[1].point(OpenMesh::VertexHandle(i))[0], xs[i]);
    EXPECT_EQ(parts[1].point(OpenMesh::VertexHandle(i))[1], ys[i]);
  }
  std::vector<int> corners;
  // Face 1 of part 1 is input face {0, 2, 3}; its corners must come back as 0, 2, 3 after
  // renumbering.
  for (auto v : parts[1].fv_range(OpenMesh::FaceHandle(1))) corners.push_back(v.idx());
  EXPECT_EQ(corners, std::vector<int>({0, 2, 3}));
  // Every face of a returned part is expected to carry the tagged status flag.
  for (auto f : parts[1].faces()) EXPECT_TRUE(parts[1].status(f).tagged());
}

TEST(Topology, SplittingAPartAgainGivesItBack) {
  const auto parts = split(cube());
  ASSERT_EQ(parts.size(), 1u);
  // A copy, because parts is const and separateIntoConnectedComponents empties the mesh it is
  // called on.
  IndexedMesh again = parts[0];
  std::vector<IndexedMesh> out;
  again.separateIntoConnectedComponents(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].n_faces(), 12u);
  EXPECT_EQ(out[0].n_vertices(), 8u);
  // Splitting moves the faces out, so the source part is left with none.
  EXPECT_EQ(again.n_faces(), 0u);
  EXPECT_TRUE(out[0].isManifold());
}

// The open cubes are expected to be manifold but not watertight, while the lone triangle and the
// open square are expected to be neither.
TEST(Topology, ManifoldAndWatertight) {
  const Lists fin = cubeWithFin();
  const struct {
    const char* what;
    Lists input;
    bool manifold;
    bool watertight;
  } cases[] = {
      {"closed cube", cube(), true, true},
      {"cube without top", cube(true), true, false},
      {"cube without front", cube(false, true), true, false},
      {"lone triangle", flat({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), false, false},
      {"open square", flat({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}), false, false},
      {"fin", fin, false, false},
  };
  for (const auto& c : cases) {
    const auto parts = split(c.input);
    // Each case, the fin included, must come out as exactly one part.
    ASSERT_EQ(parts.size(), 1u) << c.what;
    EXPECT_EQ(parts[0].isManifold(), c.manifold) << c.what;
    EXPECT_EQ(parts[0].isWatertight(false, Dir(0, 0, 1)), c.watertight) << c.what;
  }
  // A default-constructed mesh with no faces counts as both manifold and watertight.
  const IndexedMesh empty;
  EXPECT_TRUE(empty.isManifold());
  EXPECT_TRUE(empty.isWatertight(false, Dir(0, 0, 1)));
}

// With true as the first argument, an open boundary lying in a plane perpendicular to the
// direction still counts as watertight. The top hole lies in z = size, which passes for (0, 0, 1)
// and for (0, 0, 7) alike, so direction length does not matter. The front hole lies in y = 0, so
// it passes only for (0, 1, 0).
TEST(Topology, PerpendicularBoundaryMayCountAsWatertight) {
  const auto openTop = split(cube(true));
  const auto openFront = split(cube(false, true));
  EXPECT_TRUE(openTop[0].isWatertight(true, Dir(0, 0, 1)));
  EXPECT_TRUE(openTop[0].isWatertight(true, Dir(0, 0, 7)));
  EXPECT_FALSE(openFront[0].isWatertight(true, Dir(0, 0, 1)));
  EXPECT_TRUE(openFront[0].isWatertight(true, Dir(0, 1, 0)));
}

// The file is expected to give the same counts as cubeWithFin(), 12 vertices and 13 faces, in one
// part, while the whole mesh reports not manifold.
TEST(Topology, FinFromFileIsOneRepairedPart) {
  auto mesh = Mesh::fromFileName(ZarthTest::fixture("cube_fin.stl"), "fin");
  ASSERT_EQ(mesh->getConnectedMeshes().size(), 1u);
  EXPECT_EQ(mesh->getConnectedMeshes()[0].n_faces(), 13u);
  EXPECT_EQ(mesh->getConnectedMeshes()[0].n_vertices(), 12u);
  EXPECT_FALSE(mesh->isManifold());
}
