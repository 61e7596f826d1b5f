/*
 * Triangle selector that rebuilds triangles on every query from frame 0 of the node's mesh, using
 * the node's current absolute transformation. All three getTriangles variants go through collect.
 * collect takes an optional box filter and an optional extra transform, and stops once the
 * caller's array is full. It presents itself as a single selector whose triangles all belong to
 * its one node.
 */
#include "ModelTriangleSelector.h"

#include "MeshTools.h"

using namespace irr;

ModelTriangleSelector::ModelTriangleSelector(scene::IAnimatedMeshSceneNode* node)
    : node(node)
{
}

const scene::IMesh* ModelTriangleSelector::mesh() const
{
    // Frame 0 of the animated mesh is used, whatever frame the node shows.
    scene::IAnimatedMesh* animated = node ? node->getMesh() : nullptr;
    return animated ? animated->getMesh(0) : nullptr;
}

s32 ModelTriangleSelector::getTriangleCount() const
{
    return s32(MeshTools::triangleCount(mesh()));
}

void ModelTriangleSelector::collect(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                    const core::aabbox3df* filter, const core::matrix4* transform) const
{
    outTriangleCount = 0;
    const scene::IMesh* m = mesh();
    if (!m || !triangles || arraySize <= 0)
        return;
    // The caller's transform is applied after the node's own, so results land in the caller's
    // frame.
    core::matrix4 world = node->getAbsoluteTransformation();
    if (transform)
        world = *transform * world;
    for (u32 b = 0; b < m->getMeshBufferCount(); ++b) {
        const scene::IMeshBuffer* buffer = m->getMeshBuffer(b);
        // Rounds down to whole triangles, so trailing indices that are not a multiple of 3 are
        // skipped.
        const u32 indexCount = buffer->getIndexCount() / 3 * 3;
        for (u32 i = 0; i < indexCount; i += 3) {
            core::triangle3df t(buffer->getPosition(MeshTools::indexAt(buffer, i)),
                                buffer->getPosition(MeshTools::indexAt(buffer, i + 1)),
                                buffer->getPosition(MeshTools::indexAt(buffer, i + 2)));
            world.transformVect(t.pointA);
            world.transformVect(t.pointB);
            world.transformVect(t.pointC);
            if (filter) {
                core::aabbox3df box(t.pointA);
                box.addInternalPoint(t.pointB);
                box.addInternalPoint(t.pointC);
                // The test is coarse: a triangle is kept when its own bounding box overlaps the
                // filter, even if the triangle itself does not reach into it.
                if (!box.intersectsWithBox(*filter))
                    continue;
            }
            triangles[outTriangleCount++] = t;
            // Triangles past arraySize are not reported, and outTriangleCount then equals
            // arraySize.
            if (outTriangleCount == arraySize)
                return;
        }
    }
}

void ModelTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const core::matrix4* transform) const
{
    collect(triangles, arraySize, outTriangleCount, nullptr, transform);
}

void ModelTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const core::aabbox3d<f32>& box, const core::matrix4* transform) const
{
    // The box is in the frame of the result, as for Irrlicht's selectors.
    collect(triangles, arraySize, outTriangleCount, &box, transform);
}

void ModelTriangleSelector::getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outTriangleCount,
                                         const core::line3d<f32>& line, const core::matrix4* transform) const
{
    // The line becomes the box spanning its two ends. Any triangle whose box meets that box is
    // returned, whether or not the line hits it.
    core::aabbox3df box(line.start);
    box.addInternalPoint(line.end);
    collect(triangles, arraySize, outTriangleCount, &box, transform);
}

scene::ISceneNode* ModelTriangleSelector::getSceneNodeForTriangle(u32) const
{
    // Every triangle comes from the one node, so the index is ignored.
    return node;
}

u32 ModelTriangleSelector::getSelectorCount() const
{
    return 1;
}

scene::ITriangleSelector* ModelTriangleSelector::getSelector(u32 index)
{
    // There is one selector, itself, so any index but 0 gives null.
    return index == 0 ? this : nullptr;
}

const scene::ITriangleSelector* ModelTriangleSelector::getSelector(u32 index) const
{
    return index == 0 ? this : nullptr;
}
