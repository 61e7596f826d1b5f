/*
 * Mesh helpers that read Irrlicht mesh buffers according to each buffer's own vertex and index
 * type. vertexAt views any vertex kind through the standard vertex it begins with, and indexAt
 * reads an index at 16 or 32 bits. copyMesh, transformedBox and translate walk every buffer and
 * every vertex through these, while triangleCount only sums index counts. A null mesh makes each
 * of them return early: null, the box at m's translation, no change or zero.
 */
#include "MeshTools.h"

using namespace irr;

namespace MeshTools {

namespace {

// Indexes the array as the buffer's real vertex type, so the stride is right, and then returns
// only the standard part. For a tangent buffer, element i starts i * sizeof(S3DVertexTangents)
// bytes in, not i * sizeof(S3DVertex).
const video::S3DVertex& vertexAt(const scene::IMeshBuffer* buffer, u32 i)
{
    // The 2-texture and tangent vertices start with the fields of the standard one.
    switch (buffer->getVertexType()) {
    case video::EVT_2TCOORDS:
        return static_cast<const video::S3DVertex2TCoords*>(buffer->getVertices())[i];
    case video::EVT_TANGENTS:
        return static_cast<const video::S3DVertexTangents*>(buffer->getVertices())[i];
    default:
        return static_cast<const video::S3DVertex*>(buffer->getVertices())[i];
    }
}

} // namespace

// getIndices is typed as u16, so a 32-bit buffer is reinterpreted before indexing. Otherwise the
// 16-bit value is widened.
u32 indexAt(const scene::IMeshBuffer* buffer, u32 i)
{
    if (buffer->getIndexType() == video::EIT_32BIT)
        return reinterpret_cast<const u32*>(buffer->getIndices())[i];
    return buffer->getIndices()[i];
}

scene::SMesh* copyMesh(const scene::IMesh* mesh)
{
    if (!mesh)
        return nullptr;
    // The copy is returned with a reference count of one, so the caller's drop frees it.
    auto* copy = new scene::SMesh;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        const scene::IMeshBuffer* source = mesh->getMeshBuffer(b);
        // Each copied buffer holds standard vertices, so a second texture coordinate set or
        // tangents are not carried over. The source's index type is kept.
        auto* buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, source->getIndexType());
        const u32 vertexCount = source->getVertexCount();
        buffer->getVertexBuffer().set_used(vertexCount);
        auto* vertices = static_cast<video::S3DVertex*>(buffer->getVertexBuffer().pointer());
        for (u32 i = 0; i < vertexCount; ++i)
            vertices[i] = vertexAt(source, i);
        const u32 indexCount = source->getIndexCount();
        buffer->getIndexBuffer().set_used(indexCount);
        // Indices are copied at their own width, so 32-bit values above 65535 survive.
        if (source->getIndexType() == video::EIT_32BIT) {
            const auto* from = reinterpret_cast<const u32*>(source->getIndices());
            auto* to = static_cast<u32*>(buffer->getIndexBuffer().pointer());
            std::copy(from, from + indexCount, to);
        } else {
            const u16* from = source->getIndices();
            auto* to = static_cast<u16*>(buffer->getIndexBuffer().pointer());
            std::copy(from, from + indexCount, to);
        }
        buffer->Material = source->getMaterial();
        buffer->setBoundingBox(source->getBoundingBox());
        copy->addMeshBuffer(buffer);
        // addMeshBuffer gives the mesh its own reference, so this drop leaves copy as the buffer's
        // only owner.
        buffer->drop();
    }
    copy->recalculateBoundingBox();
    return copy;
}

core::aabbox3df transformedBox(const scene::IMesh* mesh, const core::matrix4& m, bool* empty)
{
    bool none = true;
    // The first vertex resets the box, so the translation point stays only when no vertex exists.
    // Example: vertices (1,0,0) and (3,0,0) with translation (10,0,0) give a box from (11,0,0) to
    // (13,0,0), which excludes (10,0,0).
    core::aabbox3df box(m.getTranslation());
    if (mesh) {
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            for (u32 i = 0; i < buffer->getVertexCount(); ++i) {
                core::vector3df p = vertexAt(buffer, i).Pos;
                m.transformVect(p);
                if (none)
                    box.reset(p);
                else
                    box.addInternalPoint(p);
                none = false;
            }
        }
    }
    if (empty)
        *empty = none;
    return box;
}

void translate(scene::IMesh* mesh, const core::vector3df& offset)
{
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        for (u32 i = 0; i < buffer->getVertexCount(); ++i)
            buffer->getPosition(i) += offset;
        core::aabbox3df box = buffer->getBoundingBox();
        box.MinEdge += offset;
        box.MaxEdge += offset;
        buffer->setBoundingBox(box);
        // Marks the vertices as changed so a hardware copy of the buffer gets refreshed.
        buffer->setDirty(scene::EBT_VERTEX);
    }
    // Only an SMesh gets its overall box recomputed from the buffers. Other mesh kinds keep
    // whatever overall box they had.
    if (auto* plain = dynamic_cast<scene::SMesh*>(mesh))
        plain->recalculateBoundingBox();
}

u32 triangleCount(const scene::IMesh* mesh)
{
    u32 count = 0;
    if (mesh)
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            count += mesh->getMeshBuffer(b)->getIndexCount() / 3;
    return count;
}

} // namespace MeshTools
