// Command-line probe of the bundle library's public interface, for black-box tests.
//   zarth_probe parts FILE
//   zarth_probe dump BUNDLE
//   zarth_probe export BUNDLE OUT FORMAT
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "zarth/Zarth.h"

using namespace LibZarth;

namespace {

// Loads a mesh file, using its path as the name, and prints one line per connected part. The
// watertight check runs with false and +z. A final line gives the triangle count of the whole
// mesh.
int parts(const std::string& path) {
  const std::shared_ptr<Mesh> mesh = Mesh::fromFileName(path, path);
  const auto& list = mesh->getConnectedMeshes();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const IndexedMesh& part = list[i];
    std::printf("part %zu: vertices %zu faces %zu manifold %s watertight %s\n", i, part.n_vertices(),
                part.n_faces(), part.isManifold() ? "yes" : "no",
                part.isWatertight(false, OpenMesh::VectorT<double, 3>(0, 0, 1)) ? "yes" : "no");
  }
  std::printf("triangles %zu\n", mesh->triangles().size());
  return 0;
}

// For each instance it prints the object name, construction name, triangle count and transform
// matrix row by row; %.9g prints enough digits to carry every float exactly.
int dump(const std::string& path) {
  Zarth bundle;
  bundle.read(path);
  int i = 0;
  for (const Instance& instance : bundle.instances()) {
    const Eigen::Matrix4f m = instance.transform().asAffine3f().matrix();
    std::printf("instance %d: object \"%s\" construction \"%s\" triangles %zu\n", i++, instance.mesh()->name().c_str(),
                instance.construction().name.c_str(), instance.mesh()->triangles().size());
    for (int r = 0; r < 4; ++r) {
      std::printf("  %.9g %.9g %.9g %.9g\n", m(r, 0), m(r, 1), m(r, 2), m(r, 3));
    }
  }
  return 0;
}

// Unknown names give kFileFormatInvalid, which export passes on to write unchanged.
const FileFormat* formatByName(const std::string& name) {
  if (name == "obj") return kFileFormatObj;
  if (name == "ply-ascii") return kFileFormatPlyAscii;
  if (name == "ply-binary") return kFileFormatPlyBinary;
  if (name == "stl-ascii") return kFileFormatStlAscii;
  if (name == "stl-binary") return kFileFormatStlBinary;
  if (name == "zarth") return kFileFormatZarth;
  return kFileFormatInvalid;
}

int run(int argc, char** argv) {
  // A missing mode becomes an empty string and falls through to the usage message.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "parts" && argc == 3) return parts(argv[2]);
  if (mode == "dump" && argc == 3) return dump(argv[2]);
  if (mode == "export" && argc == 5) {
    Zarth bundle;
    bundle.read(argv[2]);
    bundle.write(argv[3], formatByName(argv[4]));
    return 0;
  }
  std::fprintf(stderr, "usage: zarth_probe parts FILE | dump BUNDLE | export BUNDLE OUT FORMAT\n");
  // Exit status 2 for bad usage; main returns 1 after any exception.
  return 2;
}

}  // namespace

// Each library error prints its own format on stdout, the same stream as normal output. The
// std::exception handler comes last, so the specific handlers catch first.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const IOError& e) {
    std::printf("%s\n", e.formattedString().c_str());
  } catch (const MeshError& e) {
    std::printf("%s\n", e.formattedString().c_str());
  } catch (const VersionError& e) {
    std::printf("%s: found %s current %s\n", e.what(), e.found.toString().c_str(), e.current.toString().c_str());
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
  }
  return 1;
}
