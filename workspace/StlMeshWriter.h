#pragma once

#include <QString>
#include <irrlicht.h>

// Writes every triangle of a mesh as binary STL: an 80-byte header that never starts
// with "solid", the facet count, then per facet the unit normal (v2 - v1) x (v3 - v1),
// the three corners and attribute 0. Coordinates are written as they are (the caller
// mirrors X back first). Every write is checked and the file replaced only on
// success; on failure returns false, sets error and leaves an old file as it was.
bool writeBinaryStl(const irr::scene::IMesh* mesh, const QString& path, QString* error = nullptr);
