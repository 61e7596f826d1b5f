// The bundle library's mesh import: STL and OBJ from memory and from a file, joined
// corners and the split into connected parts.
#include "FuzzSupport.h"

#include "zarth/Mesh.h"

#include <vector>

namespace {

void useMesh(const std::shared_ptr<LibZarth::Mesh>& mesh)
{
    Fuzz::require(mesh != nullptr, "an import gives a mesh");
    const auto& parts = mesh->getConnectedMeshes();
    mesh->getConnectedMeshesManifoldness();
    mesh->isManifold();
    mesh->isWatertight();
    // The bundle writer and the tool go through the parts again.
    std::vector<LibZarth::IndexedMesh> moved;
    mesh->getTransformedConnectedMeshes(LibZarth::Transform(), moved);
    Fuzz::require(moved.size() == parts.size(), "a transform keeps the parts");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    Fuzz::privateFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the format and the way in.
    const char* extension = data[0] & 1 ? "obj" : "stl";
    if (data[0] & 2) {
        const QString path = Fuzz::privateFolder() + "mesh." + extension;
        Fuzz::writeFileOrDie(path, Fuzz::bytesOf(data + 1, size - 1));
        useMesh(LibZarth::Mesh::fromFileName(path.toStdString(), "fuzz"));
    } else {
        const std::vector<char> bytes(data + 1, data + size);
        useMesh(LibZarth::Mesh::fromMemory(bytes, "fuzz", extension));
    }
    return 0;
}
