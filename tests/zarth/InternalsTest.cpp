// Built from the library's sources (with the sanitizers): the internal builders, the
// readers of hostile input and the atomic file.
#include <gtest/gtest.h>

#include <assimp/mesh.h>

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "EntryNames.h"
#include "MeshBuilder.h"
#include "ZarthTestSupport.h"
#include "ZipEntries.h"
#include "zarth/Zarth.h"

using namespace LibZarth;

namespace {

std::string fixture(const std::string& name) { return std::string(ZARTH_FIXTURE_DIR) + "/" + name; }

// An aiMesh with the given points and faces (index lists of any length).
struct SceneMesh {
  // aiMesh, from assimp, frees mVertices, mFaces and each face's mIndices in its destructor, so
  // the raw new[] arrays the constructor fills are owned by this member and need no cleanup in the
  // tests.
  aiMesh mesh;
  // Copies points and faces exactly as given, including faces that are not triangles and indices
  // past the last point, so each builder sees the malformed input a row describes; counts are
  // narrowed to unsigned because aiMesh stores them that way.
  SceneMesh(const std::vector<aiVector3D>& points, const std::vector<std::vector<unsigned>>& faces) {
    mesh.mNumVertices = static_cast<unsigned>(points.size());
    mesh.mVertices = new aiVector3D[points.size()];
    for (std::size_t i = 0; i < points.size(); ++i) mesh.mVertices[i] = points[i];
    mesh.mNumFaces = static_cast<unsigned>(faces.size());
    mesh.mFaces = new aiFace[faces.size()];
    for (std::size_t i = 0; i < faces.size(); ++i) {
      mesh.mFaces[i].mNumIndices = static_cast<unsigned>(faces[i].size());
      mesh.mFaces[i].mIndices = new unsigned[faces[i].size()];
      for (std::size_t k = 0; k < faces[i].size(); ++k) mesh.mFaces[i].mIndices[k] = faces[i][k];
    }
  }
};

// Points 0 to 3 form a unit square at z = 0 and points 4 to 6 a separate triangle at z = 5, so
// faces over the square and faces over 4 to 6 share no vertex and fall into different parts; index
// 7 is one past the end.
const std::vector<aiVector3D> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}};

}  // namespace

// Each row lists faces over kSquare, the repair count buildIndexedMesh returns, and the parts and
// faces buildParts keeps. For example, in the quad row the quad is dropped (one repair), leaving
// only {4,5,6}, so one part with one face. In the last row the third face on edge 0–1 counts as a
// repair but is still kept, giving three faces.
TEST(SceneBuilder, RepairCountsAndParts) {
  const struct {
    const char* what;
    std::vector<std::vector<unsigned>> faces;
    int repaired;
    std::size_t parts;
    std::size_t faceCount;  // over all parts
  } cases[] = {
      {"two pieces", {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}, 0, 2, 3},
      {"a quad face is skipped", {{0, 1, 2, 3}, {4, 5, 6}}, 1, 1, 1},
      {"a line is skipped", {{0, 1}, {0, 1, 2}}, 1, 1, 1},
      {"repeated corner on a used edge is left out", {{0, 1, 2}, {0, 0, 1}}, 1, 1, 1},
      {"repeated corner on fresh points is left out", {{4, 4, 5}, {0, 1, 2}}, 1, 1, 1},
      {"three equal corners are left out", {{6, 6, 6}}, 1, 1, 0},
      {"third face on an edge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SceneMesh scene(kSquare, c.faces);
    IndexedMesh built;
    // The repair count and the parts come from two separate calls on the same aiMesh, so each
    // builder is checked on its own.
    EXPECT_EQ(buildIndexedMesh(built, scene.mesh), c.repaired) << c.what;
    std::vector<IndexedMesh> parts;
    buildParts(scene.mesh, parts);
    ASSERT_EQ(parts.size(), c.parts) << c.what;
    std::size_t faces = 0;
    // faceCount is summed over every part because rows with two pieces split their faces between
    // parts.
    for (const auto& p : parts) faces += p.n_faces();
    EXPECT_EQ(faces, c.faceCount) << c.what;
  }
}

// Index 7 equals the seven points of kSquare, so it is the first invalid index. buildParts throws
// MeshError and leaves parts empty, even though the valid first face comes before it.
TEST(SceneBuilder, IndexOutOfRange) {
  SceneMesh scene(kSquare, {{0, 1, 2}, {0, 1, 7}});
  std::vector<IndexedMesh> parts;
  EXPECT_THROW(buildParts(scene.mesh, parts), MeshError);
  EXPECT_TRUE(parts.empty());
}

TEST(ListBuilder, RepairCount) {
  const std::vector<Vertex> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
  IndexedMesh fin;
  // Face {0,1,4} is the third face on edge 0–1; it counts as one repair, all three faces stay, and
  // the vertex count is 8 rather than 5, the same 5 + 3 as the detached-face case below.
  EXPECT_EQ(buildIndexedMesh(fin, v, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}), 1);
  EXPECT_EQ(fin.n_faces(), 3u);
  EXPECT_EQ(fin.n_vertices(), 8u);
  IndexedMesh plain;
  EXPECT_EQ(buildIndexedMesh(plain, v, {{0, 1, 2}, {0, 2, 3}}), 0);
  // All five listed points stay, even the unused point 4, so a face with its own three new corners
  // brings the count to 5 + 3 = 8 vertices and a third face.
  addDetachedFace(plain, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(plain.n_vertices(), 8u);
  EXPECT_EQ(plain.n_faces(), 3u);
}

// Valid UTF-8 passes through unchanged, including a four-byte sequence. Each byte of an invalid
// sequence is written as % and two upper-case hex digits; this covers a stray byte, a cut
// sequence, an overlong form and a surrogate.
TEST(EntryNameRules, Table) {
  EXPECT_EQ(wellFormedUtf8("plain"), "plain");
  EXPECT_EQ(wellFormedUtf8("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(wellFormedUtf8("a\xff" "b"), "a%FFb");
  EXPECT_EQ(wellFormedUtf8("\xc3"), "%C3");              // cut sequence
  EXPECT_EQ(wellFormedUtf8("\xc0\xaf"), "%C0%AF");       // overlong
  EXPECT_EQ(wellFormedUtf8("\xed\xa0\x80"), "%ED%A0%80");  // surrogate
  EXPECT_EQ(wellFormedUtf8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
  // taken collects every name handed out. The first request for a base gets ".stl", and later
  // requests for the same base get " #2", " #3" and so on, before the extension.
  std::set<std::string> taken;
  EXPECT_EQ(uniqueEntryName("m", taken), "m.stl");
  EXPECT_EQ(uniqueEntryName("m", taken), "m #2.stl");
  EXPECT_EQ(uniqueEntryName("m", taken), "m #3.stl");
  std::string euro;
  // 400 copies of a three-byte sequence make 1200 bytes. If names are capped at 1023 bytes, ".stl"
  // leaves 1019 bytes, which holds 339 whole characters (1017 bytes), so the name is 1021 bytes
  // and no character is split.
  for (int i = 0; i < 400; ++i) euro += "\xe2\x82\xac";
  const std::string a = uniqueEntryName(euro, taken);
  EXPECT_EQ(a.size(), 1017u + 4u);  // 339 whole characters
  // The second name must also fit " #2", so its base is cut shorter while the whole name stays
  // within 1023 bytes.
  const std::string b = uniqueEntryName(euro, taken);
  EXPECT_LE(b.size(), 1023u);
  EXPECT_EQ(b.substr(b.size() - 7), " #2.stl");
}

// Each damaged bundle must either load or throw a std::exception, and never crash. The warnings
// they print are captured and thrown away, so only the throws column is checked.
TEST(HostileBundles, ReadCleanly) {
  const struct {
    const char* file;
    bool throws;
  } cases[] = {{"longname.zarth", false},     {"hugesize.zarth", false},   {"crc_mismatch.zarth", false},
               {"corrupt_mesh.zarth", false}, {"corrupt_manifest.zarth", true}, {"truncated.zarth", true},
               {"dup_entry.zarth", false},    {"notzip.zarth", true},      {"prefixed_empty.zarth", true},
               {"sliver.zarth", false}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    Zarth bundle;
    bool threw = false;
    try {
      bundle.read(fixture(c.file));
    } catch (const std::exception&) {
      threw = true;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(threw, c.throws) << c.file;
  }
  std::vector<char> bytes;
  // A 2000-byte entry name in an existing archive is looked up in full, and the entry inflates to
  // 684 bytes.
  EXPECT_TRUE(ZipReader(fixture("longname.zarth")).read(std::string(1996, 'L') + ".stl", bytes));
  EXPECT_EQ(bytes.size(), 684u);
  testing::internal::CaptureStderr();
  // bytes still holds the 684 bytes from the read above, so checking that it is empty shows a
  // failed read clears its output. The message is compared exactly and has no trailing newline.
  EXPECT_FALSE(ZipReader(fixture("hugesize.zarth")).read("huge.stl", bytes));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error reading zip entry; skipping");
  EXPECT_TRUE(bytes.empty());
}

// Streaming an entry through openEntry, readEntry and closeEntry in 100-byte pieces must give the
// same bytes, result and stderr as a whole read.
TEST(HostileBundles, EntriesInflateInPieces) {
  const struct {
    const char* file;
    const char* entry;
    bool complete;
  } cases[] = {{"plate.zarth", "cube.stl", true},
               {"dup_entry.zarth", "cube.stl", true},
               {"crc_mismatch.zarth", "cube.stl", false},
               {"corrupt_mesh.zarth", "junk.stl", true}};
  for (const auto& c : cases) {
    std::vector<char> whole;
    testing::internal::CaptureStderr();
    // The whole read's result and its messages are the reference for the streamed read below.
    const bool read = ZipReader(fixture(c.file)).read(c.entry, whole);
    const std::string readMessages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, c.complete) << c.file;

    testing::internal::CaptureStderr();
    ZipReader zip(fixture(c.file));
    std::uint64_t size = 0;
    ASSERT_TRUE(zip.openEntry(c.entry, size)) << c.file;
    // The buffer is sized from the declared size that openEntry reports, not from what is actually
    // inflated.
    std::vector<char> pieces(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // got starts at 1 only so the loop is entered. The loop stops when readEntry returns 0 or the
    // buffer is full; a 684-byte entry takes six reads of 100 bytes and one of 84.
    for (std::size_t got = 1; got > 0 && done < pieces.size();) {
      got = zip.readEntry(pieces.data() + done, std::min<std::size_t>(100, pieces.size() - done));
      done += got;
    }
    // closeEntry gives the same verdict as the whole read, so a damaged entry fails here and not
    // at openEntry.
    EXPECT_EQ(zip.closeEntry(), c.complete) << c.file;
    // The same messages as a whole read; a damaged entry gives nothing for its last piece.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), readMessages) << c.file;
    if (c.complete) {
      EXPECT_EQ(pieces, whole) << c.file;
    } else {
      // A damaged entry stops short, so fewer bytes arrive than were declared.
      EXPECT_LT(done, pieces.size()) << c.file;
    }
  }
  // Unread rest: closing inflates and checks it.
  ZipReader zip(fixture("plate.zarth"));
  std::uint64_t size = 0;
  // Only 10 of the entry's bytes are read, yet closeEntry still succeeds, because it handles the
  // unread rest. After closing, no entry is open and readEntry returns 0.
  ASSERT_TRUE(zip.openEntry("small.stl", size));
  char head[10];
  EXPECT_EQ(zip.readEntry(head, sizeof head), sizeof head);
  EXPECT_TRUE(zip.closeEntry());
  EXPECT_EQ(zip.readEntry(head, sizeof head), 0u);
}

TEST(HostileBundles, OnlyEntriesAskedForAreInflated) {
  // Three entries of 1.5 GiB of zeros that no instance refers to.
  ZipReader zip(fixture("zipbomb.zarth"), 64 * 1024);
  // With a 64 KiB limit, the small entries still read, an absent entry returns false without
  // throwing, and only asking for a padding entry throws IOError.
  std::vector<char> bytes;
  EXPECT_TRUE(zip.read("manifest.json", bytes));
  EXPECT_TRUE(zip.read("cube.stl", bytes));
  EXPECT_EQ(bytes.size(), 684u);
  EXPECT_FALSE(zip.read("missing.stl", bytes));
  EXPECT_THROW(zip.read("padding2.bin", bytes), IOError);

  // Zarth::read inflates only the entries an instance refers to, so the bundle loads one instance
  // whose cube has 12 triangles.
  Zarth bundle;
  bundle.read(fixture("zipbomb.zarth"));
  ASSERT_EQ(bundle.instances().size(), 1u);
  EXPECT_EQ(bundle.instances()[0].mesh()->triangles().size(), 12u);
}

// The limit counts inflated bytes across all reads on one ZipReader. With 683 the first 684-byte
// entry fails; 684 lets the cube through but small.stl would reach 1368; 1368 stops at the
// manifest. A limit of 0 fails at once rather than meaning unlimited.
TEST(HostileBundles, InflatingPastTheLimitFailsTheRead) {
  // plate.zarth: cube.stl and small.stl of 684 bytes each, and the manifest.
  const struct {
    std::uint64_t limit;
    int readBeforeFailure;  // of cube.stl, small.stl, manifest.json; 3 for no failure
  } cases[] = {{0, 0}, {683, 0}, {684, 1}, {1368, 2}, {1 << 20, 3}};
  for (const auto& c : cases) {
    ZipReader zip(fixture("plate.zarth"), c.limit);
    std::vector<char> bytes;
    int read = 0;
    try {
      for (const char* name : {"cube.stl", "small.stl", "manifest.json"}) {
        EXPECT_TRUE(zip.read(name, bytes)) << name;
        ++read;
      }
    } catch (const IOError& e) {
      EXPECT_EQ(e.type, IOError::kOpenForReadFailed);
      EXPECT_EQ(e.path, fixture("plate.zarth"));
    }
    EXPECT_EQ(read, c.readBeforeFailure) << "limit " << c.limit;
  }
}

// Degenerate or empty STL files load without throwing, and 1000 bytes of 0x7f read as STL give a
// mesh with no triangles.
TEST(HostileMeshes, ImportCleanly) {
  for (const char* name :
       {"empty.stl", "zero_facets.stl", "cube_degen.stl", "cube_fin.stl", "bowtie.stl", "sliver.stl"}) {
    EXPECT_NO_THROW(Mesh::fromFileName(fixture(name), name)) << name;
  }
  const std::vector<char> junk(1000, '\x7f');
  EXPECT_TRUE(Mesh::fromMemory(junk, "junk", "stl")->triangles().empty());
}

// The new file's name is up to 13 bytes and the extension longer than the target's, yet
// every name the folder takes is saved; a longer one fails before anything is made.
TEST(AtomicFile, NamesUpToTheFolderLimit) {
  const auto repeated = [](const std::string& unit, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += unit;
    return s;
  };
  // The extension is 242 bytes, dot included: exactly what is left of 255 after the 13 bytes
  // AtomicFile adds.
  const std::string longExtension = "." + std::string(241, 'e');
  // The write path is the folder, "/.", the first kept bytes of the name, ".tmp", eight hex
  // digits, then the extension, which adds 13 bytes to the name. So 255 − 13 = 242 bytes can be
  // kept, or 238 with ".stl". For "x" followed by two-byte units, 242 would split a unit, so 241
  // is kept. With the ".stl" extension the limit is 238: 47 five-byte units make 235 bytes, one
  // more two-byte unit makes 237, and the next three-byte unit would pass 238. Names over 255
  // bytes are refused.
  const struct {
    const char* label;
    std::string name;
    std::size_t kept;  // bytes of the name before the tag; npos when refused
    std::string extension;
  } cases[] = {
      {"1 byte", "a", 1, ""},
      {"242 bytes", std::string(242, 'a'), 242, ""},
      {"243 bytes", std::string(243, 'a'), 242, ""},
      {"250 bytes", std::string(250, 'a'), 242, ""},
      {"254 bytes", std::string(254, 'a'), 242, ""},
      {"255 bytes", std::string(255, 'a'), 242, ""},
      {"238 bytes with an extension", std::string(234, 'a') + ".stl", 238, ".stl"},
      {"255 bytes with an extension", std::string(251, 'a') + ".stl", 238, ".stl"},
      {"255 bytes of \xc3\xb6", "x" + repeated("\xc3\xb6", 127), 241, ""},
      {"255 bytes, the cut inside a \xe2\x82\xac", repeated("\xe2\x82\xac\xc3\xb6", 51), 240, ""},
      {"255 bytes with an extension, the cut inside a \xe2\x82\xac", repeated("\xc3\xb6\xe2\x82\xac", 50) + "a.stl",
       237, ".stl"},
      {"an extension that leaves no room", "a" + longExtension, 0, longExtension},
      {"an extension too long to keep", "a" + longExtension + "e", 242, ""},
      {"256 bytes", std::string(256, 'a'), std::string::npos, ""},
      {"256 bytes in 128 characters", repeated("\xc3\xb6", 128), std::string::npos, ""},
      {"256 bytes with an extension", std::string(252, 'a') + ".stl", std::string::npos, ""},
  };
  const std::string root = ZarthTest::makeTempDir();
  // Every kept length in the table depends on a 255-byte name limit, so the test stops on any
  // other file system.
  ASSERT_EQ(pathconf(root.c_str(), _PC_NAME_MAX), 255);
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own empty folder, so entryCount sees only the files that case made.
    const std::string dir = root + "/" + std::to_string(++row);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string path = dir + "/" + c.name;
    if (c.kept == std::string::npos) {
      // errno is cleared first so the message check reflects AtomicFile's own failure. A refused
      // file must also fail commit and leave the folder empty.
      errno = 0;
      AtomicFile file(path);
      EXPECT_FALSE(file.isOpen());
      EXPECT_STREQ(std::strerror(errno), "File name too long");
      EXPECT_FALSE(file.commit());
      EXPECT_EQ(ZarthTest::entryCount(dir), 0);
      rmdir(dir.c_str());
      continue;
    }
    // The lambda lets an ASSERT end only this block, and it destroys the AtomicFile before the
    // checks below it run.
    [&] {
      AtomicFile file(path);
      ASSERT_TRUE(file.isOpen()) << std::strerror(errno);
      const std::string written = file.writePath();
      // The temporary name starts with a dot followed by the first kept bytes of the target's
      // name.
      const std::string start = dir + "/." + c.name.substr(0, c.kept) + ".tmp";
      ASSERT_EQ(written.substr(0, start.size()), start);
      // The tag must be exactly eight lower-case hex digits, followed by exactly the extension the
      // row expects, or none.
      const std::string tag = written.substr(start.size(), 8);
      EXPECT_EQ(tag.size(), 8u);
      EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos) << tag;
      EXPECT_EQ(written.substr(start.size() + 8), c.extension);
      ZarthTest::writeFile(written, "written");
      ASSERT_TRUE(file.commit());
    }();
    EXPECT_EQ(ZarthTest::readFile(path), "written");
    // After commit the target holds the new bytes and it is the only entry, so the temporary file
    // is gone.
    EXPECT_EQ(ZarthTest::entryCount(dir), 1);
    // The mode is changed to 0640 before the file is replaced, to check that the replacement keeps
    // the existing file's permissions.
    chmod(path.c_str(), 0640);
    [&] {
      AtomicFile file(path);
      ASSERT_TRUE(file.isOpen()) << std::strerror(errno);
      ZarthTest::writeFile(file.writePath(), "replaced");
      ASSERT_TRUE(file.commit());
    }();
    EXPECT_EQ(ZarthTest::readFile(path), "replaced");
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ZarthTest::entryCount(dir), 1);
    unlink(path.c_str());
    rmdir(dir.c_str());
  }
  rmdir(root.c_str());
}
