/*
 * Checks the library's value types. It covers the file format table and extension lookup, version
 * parsing from namespace strings and version ordering, and Transform composition to and
 * decomposition from 4x4 matrices. It also checks the heap alignment of Transform and the texts of
 * the error types. Transforms are compared through the matrices they compose to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "ZarthTestSupport.h"

using namespace LibZarth;

namespace {

// Composes translation, rotation and scale through asAffine3f into a plain 4x4 matrix.
Eigen::Matrix4f matrixOf(const Transform& t) { return t.asAffine3f().matrix(); }

template <typename A, typename B>
float maxDifference(const A& a, const B& b) {
  // Largest absolute element-wise difference, for any two Eigen expressions of the same shape.
  return (a - b).cwiseAbs().maxCoeff();
}

}  // namespace

// Lookup is case-sensitive and takes the extension without a dot; "ply" counts as unreadable.
TEST(FileFormats, ReadableExtensions) {
  const struct {
    const char* ext;
    bool readable;
  } cases[] = {{"stl", true}, {"obj", true}, {"zarth", true}, {"ply", false},
               {"STL", false}, {".stl", false}, {"", false}, {"<invalid>", false}};
  for (const auto& c : cases) EXPECT_EQ(isExtensionReadable(c.ext), c.readable) << c.ext;
}

TEST(FileFormats, SixFormatsInOrderAlwaysTheSameVector) {
  const auto& formats = allFileFormats();
  // Both calls must yield the same address, so allFileFormats() returns one shared vector, not a
  // fresh copy.
  EXPECT_EQ(&formats, &allFileFormats());
  const std::vector<const FileFormat*> expected = {kFileFormatObj,      kFileFormatPlyAscii, kFileFormatPlyBinary,
                                                   kFileFormatStlAscii, kFileFormatStlBinary, kFileFormatZarth};
  EXPECT_EQ(formats, expected);
  // The two PLY formats share an extension, so an extension alone cannot select one of them.
  EXPECT_EQ(kFileFormatPlyAscii->extension, kFileFormatPlyBinary->extension);
  EXPECT_EQ(kFileFormatInvalid->name, "<invalid>");
  EXPECT_FALSE(kFileFormatInvalid->readable || kFileFormatInvalid->writable);
  EXPECT_FALSE(kFileFormatPlyBinary->readable);
}

// An empty string gives all zeros and "x.2.3" fills the leading part with 0. A lone "5" fills all
// four parts, a negative part stays negative, and a part past 32-bit range saturates to INT32_MAX.
TEST(Versions, FromNamespace) {
  const struct {
    const char* ns;
    Fabrikor::Version expected;
  } cases[] = {
      {"http://fabrikor.invalid/ns/zarth.0.1.1.1", {0, 1, 1, 1}},
      {"http://example.org/ns/zarth.0.2.10.3", {0, 2, 10, 3}},
      {"", {0, 0, 0, 0}},
      {"x.2.3", {0, 0, 2, 3}},
      {"5", {5, 5, 5, 5}},
      {"zarth.-1.0.0.2", {-1, 0, 0, 2}},
      {"zarth.99999999999.1.1.1", {INT32_MAX, 1, 1, 1}},
  };
  // Compared as strings so that a mismatch prints readable versions.
  for (const auto& c : cases) EXPECT_EQ(fromNamespace(c.ns).toString(), c.expected.toString()) << c.ns;
  EXPECT_EQ(getCurrentZarthVersion().toString(), "0.1.1.1");
  EXPECT_EQ(fromNamespace(kZarthNamespace), getCurrentZarthVersion());
}

TEST(Versions, OrderPartByPart) {
  const Fabrikor::Version current = getCurrentZarthVersion();
  EXPECT_GT(Fabrikor::Version(0, 1, 1, 2), current);
  EXPECT_GT(Fabrikor::Version(0, 2, 0, 0), current);
  EXPECT_LT(Fabrikor::Version(0, 1, 0, 9), current);
  EXPECT_LT(Fabrikor::Version(0, 1, 1, 0), current);
  EXPECT_EQ(Fabrikor::Version(0, 1, 1, 1), current);
}

TEST(Transforms, MatrixOfFields) {
  EXPECT_EQ(matrixOf(Transform()), Eigen::Matrix4f::Identity());
  const Transform t(Eigen::Vector3f(10, 20, 0), Eigen::Quaternionf::Identity(), Eigen::Vector3f(2, 2, 2));
  Eigen::Matrix4f expected;
  // The comma initializer fills row by row: scale 2 on the diagonal, translation (10, 20, 0) in
  // the last column.
  expected << 2, 0, 0, 10, 0, 2, 0, 20, 0, 0, 2, 0, 0, 0, 0, 1;
  EXPECT_EQ(matrixOf(t), expected);
  const Transform identity;
  EXPECT_EQ(identity.rotation.w(), 1.f);
  EXPECT_EQ(identity.scale, Eigen::Vector3f(1, 1, 1));
}

TEST(Transforms, ProperMatrixDecomposesToItsFields) {
  const Eigen::Quaternionf q(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()));
  const Transform t(Eigen::Vector3f(3, -4, 5), q, Eigen::Vector3f(2, 0.5f, 3));
  const Transform back(matrixOf(t));
  EXPECT_TRUE(back.translation.isApprox(t.translation, 1e-6f));
  EXPECT_TRUE(back.scale.isApprox(t.scale, 1e-5f));
  // q and -q give the same rotation, so |dot| near 1 accepts either sign from the decomposition.
  EXPECT_NEAR(std::fabs(back.rotation.dot(q)), 1.f, 1e-5f);
}

// Negating m(0, 0) makes a mirror with negative determinant; decomposition must put the sign into
// scale.x and recompose to the same matrix.
TEST(Transforms, MirrorKeepsItsMatrix) {
  Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
  m(0, 0) = -1;
  m(0, 3) = 30;
  const Transform t(m);
  EXPECT_FLOAT_EQ(t.scale.x(), -1.f);
  EXPECT_LT(maxDifference(matrixOf(t), m), 1e-6f);
}

TEST(Transforms, ComposeDecomposeComposeKeepsTheMatrix) {
  // The fixed seed 12345 makes the 2000 random transforms the same on every run.
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> unit(-1.f, 1.f), size(0.2f, 3.f), offset(-50.f, 50.f);
  for (int i = 0; i < 2000; ++i) {
    Eigen::Quaternionf q(unit(random), unit(random), unit(random), unit(random));
    // Near-zero quaternions are skipped before normalize(), which would otherwise divide by almost
    // nothing.
    if (q.norm() < 0.1f) continue;
    q.normalize();
    Eigen::Vector3f scale(size(random), size(random), size(random));
    for (int k = 0; k < 3; ++k) {
      // Each axis is flipped independently, so mirrors with one, two or three negative scales all
      // occur.
      if (random() % 2) scale[k] = -scale[k];
    }
    const Transform t(Eigen::Vector3f(offset(random), offset(random), offset(random)), q, scale);
    const Eigen::Matrix4f m = matrixOf(t);
    const Eigen::Matrix4f again = matrixOf(Transform(m));
    // The 3x3 linear block may differ by rounding and gets a tolerance, but the translation column
    // must come back exactly.
    ASSERT_LT(maxDifference(m.block<3, 3>(0, 0), again.block<3, 3>(0, 0)), 1e-5f) << i;
    ASSERT_EQ(m.col(3), again.col(3)) << i;
  }
}

// The linear parts have a zero column, a second or third column parallel to the first, or are all
// zero. Each must throw kInvalidRotation and print exactly one diagnostic line to stderr.
TEST(Transforms, DegenerateMatricesAreReported) {
  Eigen::Matrix4f zeroColumn = Eigen::Matrix4f::Identity();
  zeroColumn(0, 0) = 0;
  Eigen::Matrix4f parallel = Eigen::Matrix4f::Identity();
  parallel.col(1) = Eigen::Vector4f(2, 0, 0, 0);
  Eigen::Matrix4f thirdLikeFirst = Eigen::Matrix4f::Identity();
  thirdLikeFirst.col(2) = Eigen::Vector4f(3, 0, 0, 0);
  for (const Eigen::Matrix4f& m : {zeroColumn, parallel, thirdLikeFirst, Eigen::Matrix4f(Eigen::Matrix4f::Zero())}) {
    // Captured per matrix, so each message is checked on its own.
    testing::internal::CaptureStderr();
    try {
      Transform t(m);
      ADD_FAILURE() << "no error for\n" << m;
    } catch (const MeshError& e) {
      EXPECT_EQ(e.type, MeshError::kInvalidRotation);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Transform convertMatrix4x4ToAffine3f: Degenerate rotation matrix\n");
  }
}

// Single new, array new with 3 to 18 elements and nothrow new must each return a 16-byte-aligned
// address.
TEST(Transforms, AllocationIsAligned) {
  for (int i = 0; i < 16; ++i) {
    std::unique_ptr<Transform> one(new Transform());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one.get()) % 16, 0u);
    std::unique_ptr<Transform[]> many(new Transform[3 + i]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(many.get()) % 16, 0u);
    Transform* nothrow = new (std::nothrow) Transform();
    ASSERT_NE(nothrow, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nothrow) % 16, 0u);
    delete nothrow;
  }
  // Placement new must construct in the given storage itself; the destructor is called by hand
  // because that storage is not heap memory.
  alignas(16) unsigned char storage[sizeof(Transform)];
  Transform* placed = new (storage) Transform();
  EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
  placed->~Transform();
}

// formattedString quotes the path without escaping its inner quotes or backslashes, while what()
// gives only the class name. Type values 7 and 3 lie past the named types and print as invalid.
TEST(Errors, Texts) {
  const IOError empty(IOError::kZipFileEmpty, "a \"b\"\\c.zarth");
  EXPECT_EQ(empty.formattedString(), "LibZarth::IOError(kZipFileEmpty, \"a \"b\"\\c.zarth\")");
  EXPECT_STREQ(empty.what(), "IOError");
  EXPECT_EQ(MeshError(MeshError::kInvalidRotation).formattedString(), "LibZarth::MeshError(kInvalidRotation)");
  EXPECT_STREQ(MeshError(MeshError::kInvalidVertexIndex).what(), "MeshError");
  EXPECT_EQ(IOError(static_cast<IOError::Type>(7), "p").formattedString(), "LibZarth::IOError(Invalid IOError::Type, \"p\")");
  EXPECT_STREQ(MeshError(static_cast<MeshError::Type>(3)).typeString(), "Invalid MeshError::Type");
  const char* names[] = {"kOpenForReadFailed",    "kOpenForWriteFailed",       "kInvalidExportFormat", "kZipFileEmpty",
                         "kZarthManifestMissing", "kZarthManifestParseFailed", "kOpenMeshWriteError"};
  // Indices 0 to 6 map to the names in this order, so 7 is the first value without a name.
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(IOError(static_cast<IOError::Type>(i), "").typeString(), names[i]);
  // The error keeps both the version that was found and the current one.
  const VersionError v(Fabrikor::Version(0, 1, 1, 2));
  EXPECT_STREQ(v.what(), "Zarth Version Error");
  EXPECT_EQ(v.current, getCurrentZarthVersion());
  EXPECT_EQ(v.found.toString(), "0.1.1.2");
}

// Being caught as std::runtime_error shows that IOError derives from it, and the dynamic_cast
// confirms the exact type survives the library boundary.
TEST(Errors, CaughtAcrossTheLibraryBoundary) {
  try {
    Zarth().read("/nonexistent/bundle.zarth");
    FAIL();
  } catch (const std::runtime_error& e) {
    const IOError* io = dynamic_cast<const IOError*>(&e);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->type, IOError::kOpenForReadFailed);
  }
}
