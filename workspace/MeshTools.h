#pragma once

#include <irrlicht.h>

// Mesh helpers that keep 32-bit index buffers intact (Irrlicht's own copy reads every
// index as 16-bit).
namespace MeshTools {

// A deep copy with the same index type, standard vertices; the caller drops it.
irr::scene::SMesh* copyMesh(const irr::scene::IMesh* mesh);

// Box of every vertex transformed by m, without copying the mesh. An empty mesh gives
// the box around m's translation. empty, when given, tells whether there was no vertex.
irr::core::aabbox3df transformedBox(const irr::scene::IMesh* mesh, const irr::core::matrix4& m,
                                    bool* empty = nullptr);

// Moves every vertex by offset and updates the boxes.
void translate(irr::scene::IMesh* mesh, const irr::core::vector3df& offset);

irr::u32 triangleCount(const irr::scene::IMesh* mesh);

// Corner i (0..2) of triangle t of one buffer.
irr::u32 indexAt(const irr::scene::IMeshBuffer* buffer, irr::u32 i);

} // namespace MeshTools
