#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The plate of a bundle: every instance's triangles placed by its matrix, per tool
// ("plastic A" = right = tool 0, "plastic B" = left = tool 1, anything else tool 0).
struct PlateTriangle {
    std::array<std::array<float, 3>, 3> corners;
};

struct PlateBundle {
    std::vector<PlateTriangle> tools[2];
    QStringList warnings;

    std::size_t triangleCount() const { return tools[0].size() + tools[1].size(); }
};

// Reads the zip's "manifest.json" and STL entries (found by exact entry name, never
// used as paths). False with error set when the file is no zip or has no manifest.
bool readPlateBundle(const QString& path, PlateBundle& plate, QString& error);

// Binary (or ASCII) STL bytes as triangles; empty for anything else.
std::vector<PlateTriangle> parseStl(const QByteArray& bytes);
