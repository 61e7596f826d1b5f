#pragma once

#include <irrlicht.h>

// Triangle selector of one model node. It stores no triangles: each query reads the
// node's current mesh through the node's absolute transformation, so it follows every
// move and handles 32-bit index buffers (Irrlicht's selector reads them as 16-bit).
// The node owns the selector, so the selector does not grab the node.
class ModelTriangleSelector : public irr::scene::ITriangleSelector {
public:
    explicit ModelTriangleSelector(irr::scene::IAnimatedMeshSceneNode* node);

    irr::s32 getTriangleCount() const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::matrix4* transform = 0) const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::aabbox3d<irr::f32>& box,
                      const irr::core::matrix4* transform = 0) const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::line3d<irr::f32>& line,
                      const irr::core::matrix4* transform = 0) const override;
    irr::scene::ISceneNode* getSceneNodeForTriangle(irr::u32 triangleIndex) const override;
    irr::u32 getSelectorCount() const override;
    irr::scene::ITriangleSelector* getSelector(irr::u32 index) override;
    const irr::scene::ITriangleSelector* getSelector(irr::u32 index) const override;

private:
    const irr::scene::IMesh* mesh() const;
    void collect(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                 const irr::core::aabbox3df* filter, const irr::core::matrix4* transform) const;

    irr::scene::IAnimatedMeshSceneNode* node;
};
