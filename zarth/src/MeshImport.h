#pragma once

#include <assimp/Importer.hpp>

namespace LibZarth {

// The importer settings every mesh read uses: points and lines dropped, and normals,
// texture coordinates and colours removed so that equal corner points are joined.
void configureImporter(Assimp::Importer& importer);
unsigned int importFlags();

// OpenMesh's error and log streams off for the whole process.
void muteOpenMesh();

}  // namespace LibZarth
