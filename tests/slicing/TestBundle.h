#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <array>

// Writes bundles for the tests with minizip, by the bundle format's keys.
using TestMatrix = std::array<std::array<double, 4>, 4>;

struct TestInstance {
    QString object;        // entry name of its mesh
    QByteArray stl;        // the entry's bytes ("" for no entry)
    TestMatrix matrix;
    QString construction;  // "plastic A" (right) or "plastic B" (left)
};

TestMatrix translation(double x, double y, double z);
// A binary STL cube from (0,0,0) to (size,size,size), facets wound outward.
QByteArray cubeStl(double size);
// Extra entries may be added (name -> bytes); a manifest is written unless noManifest.
bool writeTestBundle(const QString& path, const QVector<TestInstance>& instances, bool noManifest = false);
