// STL files as the workspace reads them: size-first choice of binary or ASCII, facets
// into one 32-bit indexed buffer.
#include "FuzzSupport.h"

#include "StlMeshLoader.h"

#include <QBuffer>

#include <cmath>

using namespace irr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    QByteArray bytes = Fuzz::bytesOf(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    // StlMeshLoader::read either returns null and fills the error text, or returns a mesh that
    // this run must release with drop() once the checks are done.
    scene::SAnimatedMesh* mesh = StlMeshLoader::read(buffer, &error);
    if (!mesh) {
        Fuzz::require(!error.isEmpty(), "an unreadable file says why");
        return 0;
    }
    Fuzz::require(mesh->getMeshBufferCount() == 1, "one buffer per model");
    const scene::IMeshBuffer* b = mesh->getMeshBuffer(0);
    const u32 vertices = b->getVertexCount();
    // Each facet adds three vertices and one index per vertex, with no sharing. Two facets, for
    // example, must give 6 vertices and 6 indices.
    Fuzz::require(vertices > 0 && vertices % 3 == 0 && b->getIndexCount() == vertices, "whole facets");
    Fuzz::require(b->getIndexType() == video::EIT_32BIT, "32-bit indices");
    // Irrlicht hands out 32-bit indices through its 16-bit pointer type.
    const u32* indices = reinterpret_cast<const u32*>(b->getIndices());
    for (u32 i = 0; i < b->getIndexCount(); ++i)
        Fuzz::require(indices[i] < vertices, "indices inside the buffer");
    const auto* v = static_cast<const video::S3DVertex*>(b->getVertices());
    for (u32 i = 0; i < vertices; ++i)
        Fuzz::require(std::isfinite(v[i].Pos.X) && std::isfinite(v[i].Pos.Y) && std::isfinite(v[i].Pos.Z),
                      "finite corners");
    // Under the size-first choice, a file of at least 84 bytes that does not start with "solid"
    // loads as binary. Bytes 80 to 83 hold the facet count, little-endian, and each facet takes 50
    // bytes: a count of 2 needs exactly 84 + 100 = 184 bytes and gives 6 vertices.
    if (size >= 84 && !bytes.startsWith("solid")) {
        const u32 count = u32(data[80]) | u32(data[81]) << 8 | u32(data[82]) << 16 | u32(data[83]) << 24;
        // The count is widened to std::size_t so that 50 * count is not worked out in 32 bits.
        Fuzz::require(84 + 50 * std::size_t(count) == size && vertices == 3 * count,
                      "a binary file loads only when its size matches its facet count");
    }
    mesh->drop();
    return 0;
}
