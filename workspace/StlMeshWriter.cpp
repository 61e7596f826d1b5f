/*
 * Serialises a mesh to binary STL through an AtomicFileWriter: a space-padded 80-byte header, a
 * little-endian facet count, then one 50-byte record per triangle. Records are collected in a
 * chunk and written each time it reaches 20000 facets. Any failed open, write or commit ends the
 * call with the writer's error text.
 */
#include "StlMeshWriter.h"

#include "AtomicFileWriter.h"
#include "MeshTools.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>

using namespace irr;

namespace {

// Copies the float's bits into an integer so they can be stored in little-endian order on any
// host, then moves the cursor past the 4 bytes.
void putFloat(char*& p, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian(bits, p);
    p += 4;
}

// Writes X, Y and Z as 12 consecutive bytes, the layout STL uses for a normal and for each corner.
void putVector(char*& p, const core::vector3df& v)
{
    putFloat(p, v.X);
    putFloat(p, v.Y);
    putFloat(p, v.Z);
}

} // namespace

bool writeBinaryStl(const scene::IMesh* mesh, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return fail(QStringLiteral("no mesh"));
    AtomicFileWriter file(path);
    if (!file.open())
        return fail(file.errorString());

    // The title goes at the start of the space padding, so the header never begins with "solid",
    // which a reader could take for ASCII.
    QByteArray header(80, ' ');
    const QByteArray title("Tolvex binary STL");
    header.replace(0, title.size(), title);
    char count[4];
    // The count comes from triangleCount, while the loop writes getIndexCount() / 3 facets per
    // buffer. A reader's size check of 84 + 50 * count needs these two numbers to agree.
    qToLittleEndian(quint32(MeshTools::triangleCount(mesh)), count);
    header.append(count, 4);
    if (!file.write(header))
        return fail(file.errorString());

    constexpr int kFacetsPerChunk = 20000;
    QByteArray chunk;
    chunk.reserve(50 * kFacetsPerChunk);
    auto flush = [&file, &chunk]() {
        const bool ok = file.write(chunk);
        chunk.clear();
        return ok;
    };
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        // Rounds down to whole triangles: 10 indices give 9, and the single trailing index is
        // skipped.
        const u32 indexCount = buffer->getIndexCount() / 3 * 3;
        for (u32 i = 0; i < indexCount; i += 3) {
            const core::vector3df v1 = buffer->getPosition(MeshTools::indexAt(buffer, i));
            const core::vector3df v2 = buffer->getPosition(MeshTools::indexAt(buffer, i + 1));
            const core::vector3df v3 = buffer->getPosition(MeshTools::indexAt(buffer, i + 2));
            char facet[50];
            char* p = facet;
            putVector(p, (v2 - v1).crossProduct(v3 - v1).normalize());
            putVector(p, v1);
            putVector(p, v2);
            putVector(p, v3);
            // The 2-byte attribute is 0, so bit 0x8000 is clear and the loader reads the facet as
            // white.
            p[0] = p[1] = 0;
            chunk.append(facet, 50);
            // Flushes at 1,000,000 bytes, so memory use does not grow with the size of the mesh.
            if (chunk.size() >= 50 * kFacetsPerChunk && !flush())
                return fail(file.errorString());
        }
    }
    if (!flush())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
