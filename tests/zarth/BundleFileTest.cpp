/*
 * Tests reading and writing .zarth bundles through Zarth, plus the file-replacement rules that its
 * other export formats share. Fixtures are read, written into a fresh temp folder and read back,
 * and entryNames lists the zip entries through minizip so archive contents can be checked
 * directly. Unreadable archives must raise typed exceptions and leave the bundle empty. Damaged
 * content inside a readable archive instead yields instances with empty meshes, sometimes with a
 * stderr message. The write tests cover unwritable paths, name-length limits, a file-size limit,
 * and keeping mode and symlinks.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <unzip.h>

#include "ZarthTestSupport.h"

using namespace LibZarth;
using ZarthTest::fixture;

namespace {

// Entry names of an archive, in archive order.
std::vector<std::string> entryNames(const std::string& path) {
  std::vector<std::string> names;
  unzFile zip = unzOpen64(path.c_str());
  // An archive that cannot be opened gives an empty list.
  if (!zip) return names;
  // The loop ends when unzGoToNextFile reports the end of the list or any other error.
  for (int s = unzGoToFirstFile(zip); s == UNZ_OK; s = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    // The first call only learns the name length; the second copies exactly that many bytes into a
    // string already sized to hold them.
    unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    std::string name(info.size_filename, '\0');
    unzGetCurrentFileInfo64(zip, &info, &name[0], info.size_filename, nullptr, 0, nullptr, 0);
    names.push_back(name);
  }
  unzClose(zip);
  return names;
}

// Each instance's placement as a 4×4 matrix, in instance order.
std::vector<Eigen::Matrix4f> matrices(const Zarth& bundle) {
  std::vector<Eigen::Matrix4f> result;
  for (const Instance& i : bundle.instances()) result.push_back(i.transform().asAffine3f().matrix());
  return result;
}

// Starts with one cube instance, so the error tests can see that a failed read clears what was
// already there.
struct Filled : Zarth {
  Filled() { addInstance(Instance(Mesh::fromFileName(fixture("cube.stl"), "cube"), Transform(), Construction("old"))); }
};

}  // namespace

// Instance k of n written comes back at the place of "instance" + k in name order.
std::vector<std::size_t> nameOrder(std::size_t n) {
  // For n = 12, sorting indices by the strings "1" to "12" gives 0, 9, 10, 11, 1, 2, …, 8, the
  // order TwelveInstancesComeInNameOrder expects.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [](std::size_t a, std::size_t b) { return std::to_string(a + 1) < std::to_string(b + 1); });
  return order;
}

TEST(BundleFile, RoundTrips) {
  const std::string dir = ZarthTest::makeTempDir();
  for (const char* name : {"plate.zarth", "mirrored.zarth", "twelve.zarth", "allmissing.zarth"}) {
    std::vector<Eigen::Matrix4f> m0;
    std::vector<std::string> names, constructions;
    std::vector<std::vector<Triangle>> triangles;
    std::size_t meshCount;
    {
      Zarth original;
      original.read(fixture(name));
      // Written through the generic write with the zarth format, not through writeZarth.
      original.write(dir + "/" + name, kFileFormatZarth);
      m0 = matrices(original);
      for (const Instance& i : original.instances()) {
        names.push_back(i.mesh()->name());
        constructions.push_back(i.construction().name);
        triangles.push_back(i.mesh()->triangles());
      }
      meshCount = original.meshes().size();
    }
    // The originals are gone, so the cache cannot hand them back.
    Zarth back;
    back.read(dir + "/" + name);
    ASSERT_EQ(back.instances().size(), m0.size()) << name;
    const auto m1 = matrices(back);
    // Instances come back in the name order of their entries, so back's i-th instance matches the
    // original's order[i]-th.
    const auto order = nameOrder(m0.size());
    for (std::size_t i = 0; i < m0.size(); ++i) {
      const std::size_t k = order[i];
      // The largest absolute difference over all sixteen matrix elements must stay below 1e-6.
      EXPECT_LT((m0[k] - m1[i]).cwiseAbs().maxCoeff(), 1e-6f) << name << " instance " << i;
      EXPECT_EQ(back.instances()[i].construction().name, constructions[k]);
      // Only the triangle counts are compared here, not the triangles themselves.
      ASSERT_EQ(back.instances()[i].mesh()->triangles().size(), triangles[k].size());
      // Read as part.stl, written as part.stl.stl.
      EXPECT_EQ(back.instances()[i].mesh()->name(), names[k] + ".stl");
    }
    // An equal mesh count shows that meshes shared by several instances are still stored once.
    EXPECT_EQ(back.meshes().size(), meshCount) << name;
  }
  Zarth mirrored;
  mirrored.read(dir + "/mirrored.zarth");
  // The mirrored fixture's first instance keeps its negative X scale through the write, both in
  // the matrix and in the stored scale.
  EXPECT_FLOAT_EQ(mirrored.instances()[0].transform().asAffine3f().matrix()(0, 0), -1.f);
  EXPECT_FLOAT_EQ(mirrored.instances()[0].transform().scale.x(), -1.f);
}

TEST(BundleFile, WritesOneEntryPerMeshAndNumberedInstances) {
  const std::string dir = ZarthTest::makeTempDir();
  auto mesh = Mesh::fromFileName(fixture("cube.stl"), "Cube");
  Zarth bundle;
  bundle.addInstance(Instance(mesh, Transform(), Construction("plastic B")));
  bundle.addInstance(Instance(mesh, ZarthTest::translation(20, 0, 0), Construction("plastic A")));
  bundle.writeZarth(dir + "/two.zarth");
  // The shared mesh is stored once, under its name plus .stl, beside the manifest.
  EXPECT_EQ(entryNames(dir + "/two.zarth"), std::vector<std::string>({"Cube.stl", "manifest.json"}));
  Zarth back;
  back.read(dir + "/two.zarth");
  ASSERT_EQ(back.instances().size(), 2u);
  // Reading back restores the sharing: both instances point at one Mesh object.
  EXPECT_EQ(back.instances()[0].mesh(), back.instances()[1].mesh());
  EXPECT_EQ(back.instances()[1].transform().translation.x(), 20.f);

  // An empty bundle still writes a manifest and reads back with no instances.
  Zarth().writeZarth(dir + "/empty.zarth");
  EXPECT_EQ(entryNames(dir + "/empty.zarth"), std::vector<std::string>({"manifest.json"}));
  Zarth empty;
  empty.read(dir + "/empty.zarth");
  EXPECT_TRUE(empty.instances().empty());
}

TEST(BundleFile, TwelveInstancesComeInNameOrder) {
  Zarth bundle;
  bundle.read(fixture("twelve.zarth"));
  // instance1, instance10, instance11, instance12, instance2 … instance9; instance k sits at 20·(k−1).
  const int order[] = {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(bundle.instances().size(), 12u);
  // Exact float comparison holds because 20·(k−1) for k up to 12 is a whole number a float
  // represents exactly.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bundle.instances()[i].transform().translation.x(), 20.f * (order[i] - 1));
}

TEST(BundleFile, BadFilesGiveTypedErrorsAndAnEmptyBundle) {
  enum Kind { IO, Version, Mesh_, Json };
  // type is checked only for IO cases and found only for Version cases; other cases leave these
  // fields unused.
  const struct {
    const char* file;
    Kind kind;
    IOError::Type type;
    const char* found;
  } cases[] = {
      {"notzip.zarth", IO, IOError::kOpenForReadFailed, ""},
      {"zero.zarth", IO, IOError::kOpenForReadFailed, ""},
      {"truncated.zarth", IO, IOError::kOpenForReadFailed, ""},
      {"emptyzip.zarth", IO, IOError::kOpenForReadFailed, ""},
      {"missing.zarth", IO, IOError::kOpenForReadFailed, ""},
      {"prefixed_empty.zarth", IO, IOError::kZipFileEmpty, ""},
      {"nomanifest.zarth", IO, IOError::kZarthManifestMissing, ""},
      {"corrupt_manifest.zarth", IO, IOError::kZarthManifestMissing, ""},
      {"badjson.zarth", IO, IOError::kZarthManifestParseFailed, ""},
      {"ns_0.1.1.2.zarth", Version, IOError::kOpenForReadFailed, "0.1.1.2"},
      {"ns_0.2.0.0.zarth", Version, IOError::kOpenForReadFailed, "0.2.0.0"},
      {"ns_number.zarth", Version, IOError::kOpenForReadFailed, "5.5.5.5"},
      {"matrix_degenerate.zarth", Mesh_, IOError::kOpenForReadFailed, ""},
      {"toparray.zarth", Json, IOError::kOpenForReadFailed, ""},
      {"instances_array.zarth", Json, IOError::kOpenForReadFailed, ""},
      {"instance_string.zarth", Json, IOError::kOpenForReadFailed, ""},
  };
  // A fresh Filled each time starts with one instance, so the emptiness check at the end shows
  // that the failed read cleared it.
  for (const auto& c : cases) {
    Filled bundle;
    const std::string path = fixture(c.file);
    // stderr is captured and then thrown away, so messages printed during a failed read stay out
    // of the test log.
    testing::internal::CaptureStderr();
    try {
      bundle.read(path);
      // Reached only if read returned without throwing.
      ADD_FAILURE() << c.file << " read without error";
    } catch (const IOError& e) {
      EXPECT_EQ(c.kind, IO) << c.file;
      EXPECT_EQ(e.type, c.type) << c.file << ": " << e.formattedString();
      EXPECT_EQ(e.path, path);
    } catch (const VersionError& e) {
      EXPECT_EQ(c.kind, Version) << c.file;
      EXPECT_EQ(e.found.toString(), c.found);
      EXPECT_EQ(e.current.toString(), "0.1.1.1");
    } catch (const MeshError& e) {
      EXPECT_EQ(c.kind, Mesh_) << c.file;
      EXPECT_EQ(e.type, MeshError::kInvalidRotation);
    } catch (const std::exception& e) {
      EXPECT_EQ(c.kind, Json) << c.file << ": " << e.what();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bundle.instances().empty()) << c.file;
  }
}

TEST(BundleFile, ContentFixtures) {
  const struct {
    const char* file;
    std::vector<std::size_t> triangles;  // per instance
    std::vector<std::string> constructions;
    const char* stderrText;
  } cases[] = {
      {"ns_0.1.1.0.zarth", {12}, {"plastic B"}, ""},
      {"ns_0.1.0.9.zarth", {12}, {"plastic B"}, ""},
      {"ns_missing.zarth", {12}, {"plastic B"}, ""},
      {"allmissing.zarth", {}, {}, ""},
      {"noobject.zarth", {12}, {"plastic A"}, ""},
      {"dangling_object.zarth", {0}, {"plastic B"}, ""},
      {"matrix_3rows.zarth", {12}, {"plastic B"}, ""},
      {"matrix_string.zarth", {12}, {"plastic B"}, ""},
      {"no_construction.zarth", {12}, {""}, ""},
      {"empty_construction.zarth", {12}, {""}, ""},
      {"dup_entry.zarth", {12}, {"plastic B"}, ""},
      {"corrupt_mesh.zarth", {0}, {"plastic B"}, ""},
      {"crc_mismatch.zarth", {0}, {"plastic B"}, "Error reading zip entry; skipping"},
      {"hugesize.zarth", {0, 12}, {"plastic B", "plastic A"}, "Error reading zip entry; skipping"},
      {"longname.zarth", {12, 12}, {"plastic B", "plastic A"}, ""},
      // A mesh entry with a NaN corner reads like one that is no STL.
      {"nan_entry.zarth", {0, 12}, {"plastic B", "plastic A"}, ""},
      // Never read as UTF-16 text.
      {"bom_header.zarth", {12, 12}, {"plastic B", "plastic A"}, ""},
  };
  // Each of these fixtures reads without throwing. A count of 0 triangles means the instance's
  // mesh entry could not be used, and the captured stderr must equal the expected text exactly,
  // where an empty string means nothing was printed.
  for (const auto& c : cases) {
    Zarth bundle;
    testing::internal::CaptureStderr();
    bundle.read(fixture(c.file));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.file;
    ASSERT_EQ(bundle.instances().size(), c.triangles.size()) << c.file;
    for (std::size_t i = 0; i < c.triangles.size(); ++i) {
      EXPECT_EQ(bundle.instances()[i].mesh()->triangles().size(), c.triangles[i]) << c.file;
      EXPECT_EQ(bundle.instances()[i].construction().name, c.constructions[i]) << c.file;
      // Fixtures whose names start with matrix_ hold unusable matrices, and their instances must
      // fall back to the identity.
      if (std::string(c.file).find("matrix_") == 0) {
        EXPECT_EQ(bundle.instances()[i].transform().asAffine3f().matrix(), Eigen::Matrix4f::Identity());
      }
    }
  }
}

// Both instances in this fixture refer to one transformation, and each gets the translation (5, 0,
// 0) and the same mesh.
TEST(BundleFile, InstancesMayShareATransformation) {
  Zarth bundle;
  bundle.read(fixture("shared_xform.zarth"));
  ASSERT_EQ(bundle.instances().size(), 2u);
  for (const Instance& instance : bundle.instances()) {
    EXPECT_EQ(instance.transform().translation, Eigen::Vector3f(5, 0, 0));
  }
  EXPECT_EQ(bundle.instances()[0].mesh(), bundle.instances()[1].mesh());
}

TEST(BundleFile, EntryNamesStayDistinctAndAgreeWithObjects) {
  const std::string dir = ZarthTest::makeTempDir();
  // A name of 1500 bytes, and one of 1100 bytes made of two-byte characters, both longer than the
  // 1023-byte cap checked below.
  const std::string longName(1500, 'n');
  std::string longUtf8;
  while (longUtf8.size() < 1100) longUtf8 += "\xc3\xa9";  // é
  const std::vector<std::pair<std::string, std::string>> meshes = {
      {"cube.stl", "same"}, {"cube_shifted.stl", "same"}, {"twocubes.stl", "same"},
      {"cube_open_top.stl", "bad\xff\xfe"}, {"cube_open_side.stl", longName},
      {"cube_fin.stl", longUtf8}, {"bowtie.stl", "manifest.json"}};
  Zarth bundle;
  std::vector<std::shared_ptr<Mesh>> held;
  // Seven meshes whose names are a problem for entry naming: three that are equal, one that is not
  // valid UTF-8, two that are over length, and one equal to the manifest's entry name.
  for (const auto& m : meshes) {
    // Uncached meshes keep exactly the given name, equal ones included.
    auto mesh = Mesh::emptyMesh(m.second, false);
    const auto source = Mesh::fromFileName(fixture(m.first), "");
    // The triangles are copied across, so each mesh holds its fixture's shape under the chosen
    // name.
    for (const Triangle& t : source->triangles()) mesh->addTriangle(t);
    held.push_back(mesh);
  }
  for (const auto& mesh : held) bundle.addInstance(Instance(mesh, Transform(), Construction("c")));
  bundle.writeZarth(dir + "/names.zarth");

  const auto entries = entryNames(dir + "/names.zarth");
  // One entry per mesh plus the manifest, so no two meshes were merged into one entry.
  EXPECT_EQ(entries.size(), meshes.size() + 1);
  Zarth back;
  back.read(dir + "/names.zarth");
  ASSERT_EQ(back.instances().size(), meshes.size());
  std::set<std::string> seen;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const std::string name = back.instances()[i].mesh()->name();
    // Each stored name, .stl included, is at most 1023 bytes.
    EXPECT_LE(name.size(), 1023u);
    EXPECT_EQ(name.substr(name.size() - 4), ".stl");
    EXPECT_TRUE(std::find(entries.begin(), entries.end(), name) != entries.end()) << name.substr(0, 40);
    EXPECT_TRUE(seen.insert(name).second);
    // The mesh read back equals the one written, as judged by Mesh's operator==.
    EXPECT_TRUE(*back.instances()[i].mesh() == *held[i]) << i;
  }
  // Repeated names are told apart by the suffixes " #2" and " #3" before the extension.
  EXPECT_TRUE(seen.count("same.stl"));
  EXPECT_TRUE(seen.count("same #2.stl"));
  EXPECT_TRUE(seen.count("same #3.stl"));
  // Bytes that are not valid UTF-8 come out as %XX escapes.
  EXPECT_TRUE(seen.count("bad%FF%FE.stl"));
  // A mesh named manifest.json gets .stl added, so its entry stays apart from the manifest.
  EXPECT_TRUE(seen.count("manifest.json.stl"));
  // 1019 bytes of n plus .stl makes exactly 1023.
  EXPECT_TRUE(seen.count(std::string(1019, 'n') + ".stl"));
  // This is cut at 1018 bytes, 509 whole two-byte characters, instead of 1019, so no character is
  // split; with .stl the name is 1022 bytes.
  EXPECT_TRUE(seen.count(longUtf8.substr(0, 1018) + ".stl"));
}

TEST(BundleFile, UnwritableTargets) {
  const std::string dir = ZarthTest::makeTempDir();
  // A regular file named file, so file/under.zarth has a parent that is not a folder.
  ZarthTest::writeFile(dir + "/file", "x");
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  // The three targets are a device that reports no space, a path under a regular file, and a path
  // under a missing folder.
  for (const std::string& path : {std::string("/dev/full"), dir + "/file/under.zarth", dir + "/missing/out.zarth"}) {
    try {
      bundle.writeZarth(path);
      ADD_FAILURE() << path;
    } catch (const IOError& e) {
      EXPECT_EQ(e.type, IOError::kOpenForWriteFailed) << path;
      EXPECT_EQ(e.path, path);
    }
  }
  // Only file remains, so no failed write left a temporary file behind.
  EXPECT_EQ(ZarthTest::entryCount(dir), 1);
}

// Bundles under the longest names the folder takes read back like one under a short name;
// one byte more is refused and leaves nothing behind.
TEST(BundleFile, NamesUpToTheFolderLimit) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  bundle.writeZarth(dir + "/short.zarth");
  Zarth expected;
  expected.read(dir + "/short.zarth");
  // The short copy is removed, so the entry counts below see only the long-named file.
  ASSERT_EQ(unlink((dir + "/short.zarth").c_str()), 0);
  std::string umlauts;
  // 124 two-byte characters plus a.zarth gives 248 + 7 = 255 bytes, the same length as 249 b's
  // plus .zarth.
  for (int i = 0; i < 124; ++i) umlauts += "\xc3\xb6";  // ö
  for (const std::string& name : {std::string(249, 'b') + ".zarth", umlauts + "a.zarth"}) {
    ASSERT_EQ(name.size(), 255u);
    const std::string path = dir + "/" + name;
    bundle.writeZarth(path);
    EXPECT_EQ(ZarthTest::entryCount(dir), 1);
    Zarth back;
    back.read(path);
    ASSERT_EQ(back.instances().size(), expected.instances().size());
    EXPECT_EQ(matrices(back), matrices(expected));
    for (std::size_t i = 0; i < back.instances().size(); ++i) {
      EXPECT_EQ(back.instances()[i].construction().name, expected.instances()[i].construction().name);
      EXPECT_TRUE(*back.instances()[i].mesh() == *expected.instances()[i].mesh()) << i;
    }
    ASSERT_EQ(unlink(path.c_str()), 0);
  }
  // 250 + 6 = 256 bytes, one byte past the limit.
  const std::string tooLong = dir + "/" + std::string(250, 'b') + ".zarth";
  try {
    bundle.writeZarth(tooLong);
    ADD_FAILURE() << "a name of 256 bytes was written";
  } catch (const IOError& e) {
    EXPECT_EQ(e.type, IOError::kOpenForWriteFailed);
    EXPECT_EQ(e.path, tooLong);
  }
  // The refused write must leave the folder empty.
  EXPECT_EQ(ZarthTest::entryCount(dir), 0);
}

// Every writer, cut off by the file-size limit: the old file stays, no stray file is left.
TEST(BundleFile, FailedWritesLeaveTheOldFile) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth bundle;
  bundle.read(fixture("twelve.zarth"));
  // A large mesh is added so that every format's output goes past the 4096-byte limit set below.
  auto big = Mesh::fromFileName(fixture("many_1000.stl"), "big");
  bundle.addInstance(Instance(big, Transform(), Construction("c")));
  const std::pair<const FileFormat*, const char*> formats[] = {
      {kFileFormatStlAscii, "old.stl"}, {kFileFormatStlBinary, "old.stl"}, {kFileFormatObj, "old.obj"},
      {kFileFormatPlyAscii, "old.ply"}, {kFileFormatPlyBinary, "old.ply"}, {kFileFormatZarth, "old.zarth"}};
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // The default action of SIGXFSZ ends the process when a write crosses the limit; with the signal
  // ignored, the write fails with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& f : formats) {
    const std::string path = dir + "/" + f.second;
    ZarthTest::writeFile(path, "old content");
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    // The limit is set just before the write and restored right after it, so the fixture writes
    // and the checks are not capped.
    setrlimit(RLIMIT_FSIZE, &small);
    try {
      bundle.write(path, f.first);
      ADD_FAILURE() << f.first->name;
    } catch (const IOError& e) {
      EXPECT_EQ(e.type, IOError::kOpenForWriteFailed) << f.first->name;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    // The old content must be intact, and the folder must hold only that file.
    EXPECT_EQ(ZarthTest::readFile(path), "old content") << f.first->name;
    EXPECT_EQ(ZarthTest::entryCount(dir), 1) << f.first->name;
    unlink(path.c_str());
  }
  std::signal(SIGXFSZ, oldHandler);
}

TEST(BundleFile, ReplacedFilesKeepModeAndLinks) {
  const std::string dir = ZarthTest::makeTempDir();
  Zarth bundle;
  bundle.read(fixture("plate.zarth"));
  const std::string path = dir + "/kept.zarth";
  ZarthTest::writeFile(path, "old");
  chmod(path.c_str(), 0640);
  bundle.writeZarth(path);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Replacing an existing file keeps its 0640 mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = dir + "/link.zarth";
  ASSERT_EQ(symlink("kept.zarth", link.c_str()), 0);
  // Writing through the symlink replaces the target's contents; the link stays a link, and
  // kept.zarth now starts with the binary STL header.
  bundle.write(link, kFileFormatStlBinary);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ZarthTest::readFile(path).substr(0, 15), "libzarth_export");
  // Only kept.zarth and link.zarth remain.
  EXPECT_EQ(ZarthTest::entryCount(dir), 2);

  const mode_t mask = umask(022);
  bundle.writeZarth(dir + "/fresh.zarth");
  umask(mask);
  ASSERT_EQ(stat((dir + "/fresh.zarth").c_str(), &st), 0);
  // A new file under umask 022 gets 0644, the usual 0666 creation mode with group and other write
  // removed.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}
