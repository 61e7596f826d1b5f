#pragma once

#include <QIODevice>
#include <QString>
#include <irrlicht.h>

// Reads ASCII and binary STL into one buffer with 32-bit indices (Irrlicht's reader
// wraps 16-bit indices past 21,845 facets and misreads binary files whose header
// starts with "solid"). Keeps Irrlicht's conventions: X negated, corners stored
// v2, v1, v0, a zero normal replaced by the plane normal, colour from an A1R5G5B5
// attribute with bit 0x8000, else white.
//
// A file is binary when 84 + 50 * count equals its size, else ASCII when it starts
// with "solid", else a damaged binary file (truncated, or a wrong facet count). A
// damaged file, one with no facet, a malformed ASCII facet, a short binary header or a
// corner coordinate that is not a finite number is unreadable.
namespace StlMeshLoader {

// The mesh of the file (the caller drops it), or null with error set. Only a regular
// file (or a link to one) is opened: a pipe, device or socket is refused at once.
irr::scene::SAnimatedMesh* readFile(const QString& path, QString* error = nullptr);
irr::scene::SAnimatedMesh* read(QIODevice& in, QString* error = nullptr);

// The loader Irrlicht uses for "stl" once registered with addExternalMeshLoader.
class Loader : public irr::scene::IMeshLoader {
public:
    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;
};

} // namespace StlMeshLoader
