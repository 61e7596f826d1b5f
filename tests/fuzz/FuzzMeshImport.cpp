// The bundle library's mesh import: STL and OBJ from memory and from a file, joined
// corners and the split into connected parts.
#include "FuzzSupport.h"

#include "zarth/Errors.h"
#include "zarth/Mesh.h"

#include <cmath>
#include <vector>

namespace {

void useMesh(const std::shared_ptr<LibZarth::Mesh>& mesh)
{
    Fuzz::require(mesh != nullptr, "an import gives a mesh");
    for (const LibZarth::Triangle& t : mesh->triangles()) {
        for (const LibZarth::Vertex& v : t.vertices)
            Fuzz::require(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z), "finite corners");
    }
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
        std::shared_ptr<LibZarth::Mesh> mesh;
        try {
            mesh = LibZarth::Mesh::fromFileName(path.toStdString(), "fuzz");
        } catch (const LibZarth::IOError& e) {
            // A coordinate that is not a finite number; from memory the same gives an empty mesh.
            Fuzz::require(e.type == LibZarth::IOError::kOpenForReadFailed, "a refused file is unreadable");
            const std::vector<char> bytes(data + 1, data + size);
            Fuzz::require(LibZarth::Mesh::fromMemory(bytes, "fuzz", extension)->triangles().empty(),
                          "refused from a file, refused from memory");
            return 0;
        }
        useMesh(mesh);
    } else {
        const std::vector<char> bytes(data + 1, data + size);
        useMesh(LibZarth::Mesh::fromMemory(bytes, "fuzz", extension));
    }
    return 0;
}
