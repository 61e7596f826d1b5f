#include "MeshImport.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <OpenMesh/Core/System/omstream.hh>

#include "MeshBuilder.h"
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
  if (meshFromScene(importer.ReadFile(path, importFlags()))) {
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
  if (meshFromScene(importer.ReadFileFromMemory(bytes.data(), bytes.size(), importFlags(), formatHint.c_str()))) {
    readFromMeshes(name);
  }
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
  if (meshFromScene(importer.ReadFileFromMemory(buffer.data(), buffer.size(), importFlags(), "stl"))) {
    readFromMeshes(path);
  }
}

}  // namespace LibZarth
