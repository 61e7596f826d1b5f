#include "MeshImport.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <OpenMesh/Core/System/omstream.hh>

#include "MeshBuilder.h"
#include "zarth/Errors.h"
#include "zarth/Mesh.h"

namespace LibZarth {

void configureImporter(Assimp::Importer& importer) {
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TEXCOORDS | aiComponent_COLORS);
}

unsigned int importFlags() {
  // The importer gives each corner its facet's normal, and joining compares normals:
  // without removing them first a closed cube would fall apart into its six sides.
  return aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_SortByPType |
         aiProcess_FindDegenerates | aiProcess_RemoveComponent;
}

void muteOpenMesh() {
  ::omerr().disable();
  ::omlog().disable();
}

namespace {

bool allFinite(const aiScene& scene) {
  for (unsigned int i = 0; i < scene.mNumMeshes; ++i) {
    const aiMesh* mesh = scene.mMeshes[i];
    if (!mesh || !mesh->mVertices) continue;
    for (unsigned int k = 0; k < mesh->mNumVertices; ++k) {
      const aiVector3D& v = mesh->mVertices[k];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
  }
  return true;
}

enum class Scene { kRead, kUnreadable, kNotFinite };

// Post-processes the scene the importer read without any step; a coordinate that is not a
// finite number makes it no mesh, before any step could drop or join it.
Scene postProcess(Assimp::Importer& importer, const aiScene* raw) {
  if (!raw) return Scene::kUnreadable;
  if (!allFinite(*raw)) {
    importer.FreeScene();
    return Scene::kNotFinite;
  }
  return importer.ApplyPostProcessing(importFlags()) ? Scene::kRead : Scene::kUnreadable;
}

// The importer frees the handler it holds when it is destroyed; this one belongs to the caller.
class BorrowedIOHandler {
 public:
  BorrowedIOHandler(Assimp::Importer& importer, Assimp::IOSystem& io) : importer_(importer) {
    importer_.SetIOHandler(&io);
  }
  ~BorrowedIOHandler() { importer_.SetIOHandler(nullptr); }
  BorrowedIOHandler(const BorrowedIOHandler&) = delete;
  BorrowedIOHandler& operator=(const BorrowedIOHandler&) = delete;

 private:
  Assimp::Importer& importer_;
};

}  // namespace

bool Mesh::meshFromScene(const void* scenePointer) {
  const aiScene* scene = static_cast<const aiScene*>(scenePointer);
  if (!scene) return false;
  for (unsigned int i = 0; i < scene->mNumMeshes; ++i) {
    if (scene->mMeshes[i]) buildParts(*scene->mMeshes[i], parts_);
  }
  return true;
}

void Mesh::readFromFileName(const std::string& path, const std::string& name) {
  Assimp::Importer importer;
  configureImporter(importer);
  const Scene read = postProcess(importer, importer.ReadFile(path, 0));
  if (read == Scene::kNotFinite) throw IOError(IOError::kOpenForReadFailed, path);
  if (read == Scene::kRead && meshFromScene(importer.GetScene())) {
    // The parts hold the geometry now.
    importer.FreeScene();
    readFromMeshes(name);
  } else {
    readBadBinarySTL(path);
  }
  setFilePath(path);
}

void Mesh::readFromMemory(const std::vector<char>& bytes, const std::string& name,
                          const std::string& formatHint) {
  if (bytes.empty()) return;
  Assimp::Importer importer;
  configureImporter(importer);
  const aiScene* raw = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, formatHint.c_str());
  if (postProcess(importer, raw) == Scene::kRead && meshFromScene(importer.GetScene())) {
    importer.FreeScene();
    readFromMeshes(name);
  }
}

std::shared_ptr<Mesh> Mesh::fromIOSystem(Assimp::IOSystem& io, const std::string& file, const std::string& name) {
  std::shared_ptr<Mesh> mesh(new Mesh());
  {
    Assimp::Importer importer;
    configureImporter(importer);
    const BorrowedIOHandler borrowed(importer, io);
    if (postProcess(importer, importer.ReadFile(file, 0)) == Scene::kRead &&
        mesh->meshFromScene(importer.GetScene())) {
      importer.FreeScene();
      mesh->readFromMeshes(name);
    }
  }
  return moveToMeshCache(mesh);
}

void Mesh::readBadBinarySTL(const std::string& path) {
  // A directory opens as a stream too, and reports a length no buffer can hold.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (!in || length < 0) return;
  in.seekg(0, std::ios::beg);
  std::vector<char> buffer(static_cast<std::size_t>(length));
  in.read(buffer.data(), length);
  if (in.gcount() != length || buffer.size() <= 5 || std::string(buffer.data(), 5) != "solid") return;
  // A binary file whose header starts like an ASCII one: hide the keyword.
  buffer[0] = 'q';
  buffer[1] = 'u';
  buffer[2] = 'i';
  buffer[3] = 'l';
  buffer[4] = 'p';
  Assimp::Importer importer;
  configureImporter(importer);
  const Scene read = postProcess(importer, importer.ReadFileFromMemory(buffer.data(), buffer.size(), 0, "stl"));
  if (read == Scene::kNotFinite) throw IOError(IOError::kOpenForReadFailed, path);
  if (read == Scene::kRead && meshFromScene(importer.GetScene())) {
    importer.FreeScene();
    readFromMeshes(path);
  }
}

}  // namespace LibZarth
