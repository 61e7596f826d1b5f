/*
 * Tests exporting a Zarth bundle to STL, OBJ and PLY. The checks cover the byte layout and counts
 * of binary STL, the exact text of ASCII STL, number formatting under a foreign locale, and how
 * write picks or refuses formats and handles paths it cannot write. The bundle writers place each
 * triangle by its instance's transform and recompute normals, while the Mesh writers emit the
 * stored corners and normal unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <locale>

#include "ZarthTestSupport.h"

using namespace LibZarth;
using ZarthTest::fixture;

namespace {

// Reads the facet count stored after the 80-byte header.
std::uint32_t countField(const std::string& stl) {
  std::uint32_t n = 0;
  std::memcpy(&n, stl.data() + 80, 4);
  return n;
}

// Uses a comma decimal point and dot grouping by threes, so a writer that followed the stream's
// locale would print 0,1 or 1.234.567.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

std::shared_ptr<Mesh> oneTriangle(Vertex a, Vertex b, Vertex c, Vertex normal) {
  auto mesh = Mesh::emptyMesh("one", false);
  Triangle t;
  t.vertices[0] = a;
  t.vertices[1] = b;
  t.vertices[2] = c;
  t.normal = normal;
  mesh->addTriangle(t);
  return mesh;
}

}  // namespace

// Three cube instances of 12 facets each give 36 facets, and 84 + 36·50 = 1884 bytes.
TEST(Export, BinaryStlCountsEveryInstance) {
  const std::string dir = ZarthTest::makeTempDir();
  auto cube = Mesh::fromFileName(fixture("cube.stl"), "cube");
  Zarth bundle;
  for (int i = 0; i < 3; ++i) bundle.addInstance(Instance(cube, ZarthTest::translation(20.f * i, 0, 0), Construction()));
  bundle.write(dir + "/three.stl", kFileFormatStlBinary);
  const std::string bytes = ZarthTest::readFile(dir + "/three.stl");
  ASSERT_EQ(bytes.size(), 1884u);
  EXPECT_EQ(countField(bytes), 36u);
  // The header starts with libzarth_export and is padded with zero bytes to 80.
  EXPECT_EQ(bytes.substr(0, 15), "libzarth_export");
  EXPECT_EQ(bytes.substr(15, 65), std::string(65, '\0'));
}

TEST(Export, EmptyBundle) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth empty;
  empty.write(dir + "/e.stl", kFileFormatStlAscii);
  // Empty ASCII output is just the solid and endsolid lines; empty binary output is the header
  // plus a zero count, 84 bytes.
  EXPECT_EQ(ZarthTest::readFile(dir + "/e.stl"), "solid solidname\nendsolid solidname\n");
  empty.write(dir + "/e.bin.stl", kFileFormatStlBinary);
  const std::string bytes = ZarthTest::readFile(dir + "/e.bin.stl");
  ASSERT_EQ(bytes.size(), 84u);
  EXPECT_EQ(countField(bytes), 0u);
}

TEST(Export, PlateCoordinatesAndRecomputedNormals) {
  // The stored normal (9, 9, 9) matches no corner data. The bundle writer recomputes the normal
  // from the corners: (1,0,0) × (0,1,0) gives (0,0,1). It also shifts X by 10.
  auto mesh = oneTriangle({1, 2, 3}, {2, 2, 3}, {1, 3, 3}, {9, 9, 9});
  Zarth bundle;
  bundle.addInstance(Instance(mesh, ZarthTest::translation(10, 0, 0), Construction()));
  std::ostringstream out;
  bundle.writeStlAscii(&out);
  EXPECT_EQ(out.str(),
            "solid solidname\n facet normal 0 0 1\n  outer loop\n    vertex 11 2 3\n    vertex 12 2 3\n"
            "    vertex 11 3 3\n  endloop\n endfacet\nendsolid solidname\n");
  std::ostringstream stored;
  mesh->writeStlBinary(&stored, nullptr);
  // Writing a single mesh gives one 50-byte record with no header.
  ASSERT_EQ(stored.str().size(), 50u);
  float normal[3];
  std::memcpy(normal, stored.str().data(), 12);
  EXPECT_EQ(normal[0], 9.f);
  std::ostringstream ascii;
  mesh->writeStlAscii(&ascii, nullptr);
  EXPECT_EQ(ascii.str().substr(0, 21), " facet normal 9 9 9\n ");
}

TEST(Export, LargeMeshesWriteEveryFacetOnce) {
  // 24,000 triangles: the writers work in blocks, and every facet must land whole and in order.
  auto mesh = Mesh::fromFileName(fixture("many_2000.stl"), "many");
  const std::vector<Triangle>& triangles = mesh->triangles();
  ASSERT_EQ(triangles.size(), 24000u);
  Zarth bundle;
  bundle.addInstance(Instance(mesh, ZarthTest::translation(10, 0, 0), Construction()));
  std::ostringstream binary, ascii;
  bundle.writeStlBinary(&binary);
  bundle.writeStlAscii(&ascii);
  const std::string bytes = binary.str();
  // 84 + 50·24000 = 1,200,084 bytes.
  ASSERT_EQ(bytes.size(), 84u + 50u * triangles.size());
  EXPECT_EQ(countField(bytes), 24000u);
  std::istringstream lines(ascii.str());
  std::string line;
  std::getline(lines, line);
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    float values[12];
    // The first 48 bytes of a record are 12 floats: the normal, then three corners, so corner k
    // starts at index 3 + 3k.
    std::memcpy(values, bytes.data() + 84 + 50 * i, 48);
    for (int k = 0; k < 3; ++k) {
      const Vertex& v = triangles[i].vertices[k];
      ASSERT_EQ(values[3 + 3 * k], v.x + 10) << "facet " << i;
      ASSERT_EQ(values[4 + 3 * k], v.y) << "facet " << i;
      ASSERT_EQ(values[5 + 3 * k], v.z) << "facet " << i;
    }
    for (int n = 0; n < 7 && std::getline(lines, line); ++n) {
      if (n == 2) {
        std::ostringstream expected;
        const Vertex& v = triangles[i].vertices[0];
        expected << "    vertex " << v.x + 10 << " " << v.y << " " << v.z;
        ASSERT_EQ(line, expected.str()) << "facet " << i;
      }
    }
  }
  std::getline(lines, line);
  EXPECT_EQ(line, "endsolid solidname");
}

TEST(Export, NumbersInGFormRegardlessOfLocale) {
  auto mesh = oneTriangle({0.1f, 1234567.f, 0.00001f}, {1e-5f, 2.5f, -3}, {100000, 0, 1.f / 3}, {0, 0, 1});
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  std::ostringstream out;
  // The stream takes the new global locale, so it would pick up the comma format if the writer
  // relied on it.
  out.imbue(std::locale());
  mesh->writeStlAscii(&out, nullptr);
  // The global locale is restored before the checks, so later tests run under the classic one.
  std::locale::global(saved);
  // Numbers use g form with six significant digits and no grouping: 1234567 becomes 1.23457e+06
  // and 1/3 becomes 0.333333.
  EXPECT_NE(out.str().find("    vertex 0.1 1.23457e+06 1e-05\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("    vertex 1e-05 2.5 -3\n"), std::string::npos);
  EXPECT_NE(out.str().find("    vertex 100000 0 0.333333\n"), std::string::npos);
}

TEST(Export, OpenMeshFormatsFollowTheExtension) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  // Asking for OBJ with a .ply name gives PLY, because the extension decides the output.
  bundle.write(dir + "/plate.ply", kFileFormatObj);
  EXPECT_EQ(ZarthTest::readFile(dir + "/plate.ply").substr(0, 21), "ply\nformat ascii 1.0\n");
  bundle.write(dir + "/plate.obj", kFileFormatObj);
  EXPECT_NE(ZarthTest::readFile(dir + "/plate.obj").find("\nf "), std::string::npos);
  bundle.write(dir + "/bin.ply", kFileFormatPlyBinary);
  EXPECT_NE(ZarthTest::readFile(dir + "/bin.ply").find("format binary_little_endian"), std::string::npos);
  EXPECT_EQ(ZarthTest::entryCount(dir), 3);
}

TEST(Export, RefusedFormatsLeaveTheFileAlone) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  // A copy with equal contents is still refused, so formats are recognised by object identity, not
  // by value.
  const FileFormat copy(*kFileFormatStlAscii);
  const struct {
    const FileFormat* format;
    const char* file;
    IOError::Type type;
  } cases[] = {
      {kFileFormatInvalid, "a.stl", IOError::kInvalidExportFormat},
      {nullptr, "b.stl", IOError::kInvalidExportFormat},
      {&copy, "c.stl", IOError::kInvalidExportFormat},
      {kFileFormatObj, "d.xyz", IOError::kOpenMeshWriteError},
      {kFileFormatPlyBinary, "noextension", IOError::kOpenMeshWriteError},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.file;
    try {
      bundle.write(path, c.format);
      ADD_FAILURE() << c.file;
    } catch (const IOError& e) {
      EXPECT_EQ(e.type, c.type) << c.file;
    }
    // A refused write creates no file.
    EXPECT_FALSE(ZarthTest::exists(path)) << c.file;
  }
  ZarthTest::writeFile(dir + "/keep.xyz", "keep\n");
  // An existing file with an unsupported extension is left unchanged.
  EXPECT_THROW(bundle.write(dir + "/keep.xyz", kFileFormatObj), IOError);
  EXPECT_EQ(ZarthTest::readFile(dir + "/keep.xyz"), "keep\n");
  EXPECT_EQ(ZarthTest::entryCount(dir), 1);
}

TEST(Export, UnwritableTargets) {
  const std::string dir = ZarthTest::makeTempDir();
  ZarthTest::writeFile(dir + "/file", "x");
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  for (const FileFormat* format : {kFileFormatStlAscii, kFileFormatStlBinary, kFileFormatObj}) {
    // OpenMesh picks its writer by the extension, which /dev/full lacks.
    const std::string device = format == kFileFormatObj ? "/dev/null/x.obj" : "/dev/full";
    for (const std::string& path : {device, dir + "/file/under.obj", dir + "/missing/out.obj"}) {
      try {
        bundle.write(path, format);
        ADD_FAILURE() << path;
      } catch (const IOError& e) {
        EXPECT_EQ(e.type, IOError::kOpenForWriteFailed) << path << " " << format->name;
      }
    }
  }
  struct stat st;
  // /dev/full is still a character device, so no failed write replaced it with a regular file.
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(ZarthTest::entryCount(dir), 1);
}

// Exports under the longest names the folder takes hold what one under a short name holds;
// one byte more is refused and leaves nothing behind.
TEST(Export, NamesUpToTheFolderLimit) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  // x plus 125 two-byte characters makes 251 bytes, the same as 251 e's; with a four-byte
  // extension the name is 255.
  std::string umlauts = "x";
  for (int i = 0; i < 125; ++i) umlauts += "\xc3\xb6";  // ö
  const struct {
    const FileFormat* format;
    const char* extension;
  } cases[] = {{kFileFormatStlAscii, ".stl"},
               {kFileFormatStlBinary, ".stl"},
               {kFileFormatPlyAscii, ".ply"},
               {kFileFormatPlyBinary, ".ply"},
               {kFileFormatObj, ".obj"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format->name);
    const std::string shortPath = dir + "/short" + c.extension;
    bundle.write(shortPath, c.format);
    // The output under the short name is the reference that the long-named exports must match byte
    // for byte.
    const std::string expected = ZarthTest::readFile(shortPath);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(unlink(shortPath.c_str()), 0);
    for (const std::string& stem : {std::string(251, 'e'), umlauts}) {
      const std::string name = stem + c.extension;
      ASSERT_EQ(name.size(), 255u);
      bundle.write(dir + "/" + name, c.format);
      EXPECT_EQ(ZarthTest::readFile(dir + "/" + name), expected);
      EXPECT_EQ(ZarthTest::entryCount(dir), 1);
      ASSERT_EQ(unlink((dir + "/" + name).c_str()), 0);
    }
    // 252 + 4 = 256 bytes, one past the limit.
    const std::string tooLong = dir + "/" + std::string(252, 'e') + c.extension;
    try {
      bundle.write(tooLong, c.format);
      ADD_FAILURE() << "a name of 256 bytes was written";
    } catch (const IOError& e) {
      EXPECT_EQ(e.type, IOError::kOpenForWriteFailed);
    }
    EXPECT_EQ(ZarthTest::entryCount(dir), 0);
  }
}
