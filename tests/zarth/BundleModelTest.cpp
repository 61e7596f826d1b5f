/*
 * Tests Zarth's in-memory model with no files written. Instances pair a shareable Mesh with a
 * Transform and a Construction, and queries group or place meshes by construction name. The checks
 * cover four points: a mesh shared by several instances counts once, the per-construction maps
 * apply each instance's transform, lookups match names exactly, and copies keep pointing at the
 * same Mesh objects.
 */
#include <gtest/gtest.h>

#include "ZarthTestSupport.h"

using namespace LibZarth;
using ZarthTest::fixture;

TEST(BundleModel, EmptyBundle) {
  const Zarth bundle;
  EXPECT_TRUE(bundle.instances().empty());
  EXPECT_TRUE(bundle.meshes().empty());
  EXPECT_TRUE(bundle.construction_names().empty());
  // An empty bundle counts as both manifold and watertight.
  EXPECT_TRUE(bundle.isManifold());
  EXPECT_TRUE(bundle.isWatertight());
  EXPECT_TRUE(bundle.getMapOfConnectedMeshes().empty());
  EXPECT_TRUE(bundle.getIndexedMeshes(true).empty());
}

TEST(BundleModel, SharedMeshWithTwoConstructions) {
  auto mesh = Mesh::fromFileName(fixture("cube.stl"), "cube");
  Zarth bundle;
  bundle.addInstance(Instance(mesh, Transform(), Construction("plastic B")));
  bundle.addInstance(Instance(mesh, ZarthTest::translation(40, 0, 0), Construction("plastic A")));
  // One mesh shared by two instances counts once.
  EXPECT_EQ(bundle.meshes().size(), 1u);
  EXPECT_EQ(bundle.construction_names(), std::set<std::string>({"plastic A", "plastic B"}));
  const auto map = bundle.getMapOfConnectedMeshes();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("plastic A").size(), 1u);
  // The plastic A instance is moved 40 in X, so its first vertex's X is 40 more than the plastic B
  // one's.
  EXPECT_EQ(map.at("plastic A")[0][0].point(OpenMesh::VertexHandle(0))[0],
            map.at("plastic B")[0][0].point(OpenMesh::VertexHandle(0))[0] + 40);
  EXPECT_EQ(bundle.getMeshManifoldness(), std::vector<bool>({true, true}));
  const Zarth copy(bundle);
  // Copying the bundle shares the Mesh objects rather than duplicating them.
  EXPECT_EQ(copy.instances()[1].mesh().get(), mesh.get());
}

TEST(BundleModel, QueriesByConstruction) {
  auto a = Mesh::fromFileName(fixture("cube.stl"), "a");
  auto b = Mesh::fromFileName(fixture("cube_open_top.stl"), "b");
  Zarth bundle;
  bundle.addInstance(Instance(a, Transform(), Construction("plastic B")));
  bundle.addInstance(Instance(b, ZarthTest::translation(0, 20, 0), Construction("plastic A")));
  bundle.addInstance(Instance(a, ZarthTest::translation(0, 0, 30), Construction("plastic B")));
  const auto map = bundle.getMapOfConnectedMeshes();
  ASSERT_EQ(map.at("plastic B").size(), 2u);
  // The map keeps plastic B's two instances of a in instance order, the second raised by 30 in Z.
  EXPECT_EQ(map.at("plastic B")[0][0].point(OpenMesh::VertexHandle(0))[2] + 30,
            map.at("plastic B")[1][0].point(OpenMesh::VertexHandle(0))[2]);
  const auto left = bundle.getIndexedMeshesFromConstructionName("plastic B");
  ASSERT_EQ(left.size(), 2u);
  // The lookup returns a pointer to the mesh's own connected-mesh data, not a copy.
  EXPECT_EQ(left[0], &a->getConnectedMeshes());
  // Names match case-sensitively, and an unknown name gives an empty result.
  EXPECT_TRUE(bundle.getIndexedMeshesFromConstructionName("Plastic B").empty());
  EXPECT_TRUE(bundle.getIndexedMeshesFromConstructionName("plastic C").empty());
  // The open-top cube makes the whole bundle not watertight while it stays manifold.
  EXPECT_FALSE(bundle.isWatertight());
  EXPECT_TRUE(bundle.isManifold());
  EXPECT_EQ(bundle.getMeshManifoldness().size(), 3u);

  const auto untransformed = bundle.getIndexedMeshes(false);
  // false returns the stored meshes as they are.
  EXPECT_EQ(untransformed[1], &b->getConnectedMeshes());
  const auto placed = bundle.getIndexedMeshes(true);
  ASSERT_EQ(placed.size(), 3u);
  // true returns each mesh moved by its instance's transform, here 20 up in Y.
  EXPECT_EQ((*placed[1])[0].point(OpenMesh::VertexHandle(0))[1],
            b->getConnectedMeshes()[0].point(OpenMesh::VertexHandle(0))[1] + 20);
}

TEST(BundleModel, ClearThenAdd) {
  auto mesh = Mesh::fromFileName(fixture("cube.stl"), "cube");
  Zarth bundle;
  bundle.addInstance(Instance(mesh, Transform(), Construction("x")));
  bundle.addInstance(Instance(mesh, Transform(), Construction("y")));
  bundle.clear();
  EXPECT_TRUE(bundle.instances().empty());
  bundle.addInstance(Instance(mesh, Transform(), Construction()));
  ASSERT_EQ(bundle.instances().size(), 1u);
  EXPECT_EQ(bundle.construction_names(), std::set<std::string>({""}));
  Zarth other;
  other = bundle;
  EXPECT_EQ(other.instances().size(), 1u);
  Instance first = bundle.instances()[0];
  // Assigning to the copied Instance changes only the copy, and a null mesh is accepted.
  first = Instance(nullptr, ZarthTest::translation(1, 2, 3), Construction("z"));
  EXPECT_EQ(first.construction().name, "z");
  EXPECT_EQ(first.transform().translation.y(), 2.f);
}
