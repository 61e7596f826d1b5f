/*
 * Builds STL fixtures in memory and drives a WorkspaceScene from tests. The box and strip
 * generators produce facet lists, and binaryStl and asciiStl turn those lists into file bytes.
 * readStlFacets parses binary output back, so sameFacets can compare it with the input up to
 * corner rotation. SceneTest gives each test a fresh temporary application tree with the media
 * copied in, a replaced MachineConfigRegistry and a 400 by 300 scene device. Its helpers write
 * models and machine definitions into that tree, load models, render frames and send synthetic
 * mouse events, so they all need SetUp to have finished.
 */
#pragma once

#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "TempAppTree.h"
#include "TqModelNodeDecorator.h"
#include "WorkspaceScene.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QtEndian>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

using irr::core::vector3df;
using Facet = std::array<vector3df, 3>;

// Facets of an axis-aligned box from lo to hi, outward winding.
inline std::vector<Facet> boxFacets(const vector3df& lo, const vector3df& hi)
{
    // Corners 0–3 go round the bottom face at lo.Z counter-clockwise seen from above, and corners
    // 4–7 repeat that order on the top face at hi.Z.
    const vector3df c[8] = {{lo.X, lo.Y, lo.Z}, {hi.X, lo.Y, lo.Z}, {hi.X, hi.Y, lo.Z}, {lo.X, hi.Y, lo.Z},
                            {lo.X, lo.Y, hi.Z}, {hi.X, lo.Y, hi.Z}, {hi.X, hi.Y, hi.Z}, {lo.X, hi.Y, hi.Z}};
    // Each row walks one face so that its normal points out; the bottom face goes 0, 3, 2, 1,
    // which is clockwise from above and so faces down.
    const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<Facet> facets;
    for (const auto& f : q) {
        // Each quad splits along its diagonal f[0]–f[2] into two triangles that keep its winding,
        // giving 12 facets for a box.
        facets.push_back({c[f[0]], c[f[1]], c[f[2]]});
        facets.push_back({c[f[0]], c[f[2]], c[f[3]]});
    }
    return facets;
}

inline void putFloat(QByteArray& out, float v)
{
    char b[4];
    quint32 bits;
    // The float's bits go through a quint32 so that the byte order swap works on an integer of the
    // same width.
    std::memcpy(&bits, &v, 4);
    qToLittleEndian(bits, b);
    out.append(b, 4);
}

// Binary STL; count < 0 writes the real count.
inline QByteArray binaryStl(const std::vector<Facet>& facets, const QByteArray& header = "fixture", qint64 count = -1,
                            quint16 attribute = 0)
{
    // The header is padded with spaces or cut so it is exactly 80 bytes, the fixed header size of
    // binary STL.
    QByteArray out = header.leftJustified(80, ' ', true);
    char c[4];
    // A non-negative count is written as given even when it disagrees with facets.size(), so tests
    // can build files whose count field does not match the records.
    qToLittleEndian(quint32(count < 0 ? qint64(facets.size()) : count), c);
    out.append(c, 4);
    for (const Facet& f : facets) {
        // The normal is written as zero, so each record holds a 12-byte normal, 36 bytes of
        // corners and a 2-byte attribute, 50 bytes in all.
        for (int i = 0; i < 3; ++i)
            putFloat(out, 0);
        for (const auto& v : f) {
            putFloat(out, v.X);
            putFloat(out, v.Y);
            putFloat(out, v.Z);
        }
        char a[2];
        qToLittleEndian(attribute, a);
        out.append(a, 2);
    }
    return out;
}

// Writes the facets as ASCII STL with zero normals and prints each coordinate with nine
// significant digits, which is enough for a float to read back unchanged.
inline QByteArray asciiStl(const std::vector<Facet>& facets)
{
    QByteArray out = "solid fixture\n";
    for (const Facet& f : facets) {
        out += "  facet normal 0 0 0\n    outer loop\n";
        for (const auto& v : f)
            out += QByteArray("      vertex ") + QByteArray::number(v.X, 'g', 9) + ' ' + QByteArray::number(v.Y, 'g', 9) +
                   ' ' + QByteArray::number(v.Z, 'g', 9) + '\n';
        out += "    endloop\n  endfacet\n";
    }
    out += "endsolid fixture\n";
    return out;
}

// Many small separate triangles along X.
inline std::vector<Facet> stripFacets(int n)
{
    std::vector<Facet> facets;
    facets.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // Facets are laid out 1000 to a row, 0.05 apart in X, with rows 0.05 apart in Y, and each
        // is 0.04 wide, so neighbours never touch; for example, i = 1234 gives x = 11.7 and y =
        // 0.05.
        const float x = float(i % 1000) * 0.05f;
        const float y = float(i / 1000) * 0.05f;
        // The third corner's Z cycles from 0 to 6 with i, which tilts most triangles out of the
        // plane z = 0.
        facets.push_back({vector3df(x, y, 0), vector3df(x + 0.04f, y, 0), vector3df(x, y + 0.04f, float(i % 7))});
    }
    return facets;
}

// Returns an empty list if the file cannot be opened or is shorter than the 80-byte header plus
// the 4-byte count. Normals are skipped, and only complete 50-byte records are read, so a count
// larger than the data yields just the records that fit.
inline std::vector<Facet> readStlFacets(const QString& path)
{
    QFile file(path);
    std::vector<Facet> facets;
    if (!file.open(QIODevice::ReadOnly))
        return facets;
    const QByteArray b = file.readAll();
    if (b.size() < 84)
        return facets;
    const quint32 n = qFromLittleEndian<quint32>(b.constData() + 80);
    // The end offset is computed in qint64 so that 50·(i+1) cannot wrap for a huge count before it
    // is compared with the size.
    for (quint32 i = 0; i < n && 84 + 50 * qint64(i + 1) <= b.size(); ++i) {
        // The +12 skips the record's normal; coordinate k of corner c lies 12c + 4k bytes further
        // on.
        const char* p = b.constData() + 84 + 50 * i + 12;
        Facet f;
        for (int c = 0; c < 3; ++c) {
            float v[3];
            for (int k = 0; k < 3; ++k) {
                quint32 bits = qFromLittleEndian<quint32>(p + 12 * c + 4 * k);
                std::memcpy(&v[k], &bits, 4);
            }
            f[size_t(c)] = vector3df(v[0], v[1], v[2]);
        }
        facets.push_back(f);
    }
    return facets;
}

// True when b's corners, rotated by 0, 1 or 2 places, each match a's within the tolerance; a
// reversed corner order does not match, so the winding is checked too.
inline bool sameFacet(const Facet& a, const Facet& b, float tolerance)
{
    for (int r = 0; r < 3; ++r) {
        bool all = true;
        for (int i = 0; i < 3; ++i)
            all = all && a[size_t(i)].equals(b[size_t((i + r) % 3)], tolerance);
        if (all)
            return true;
    }
    return false;
}

// Compares facet lists in order, each up to a cyclic rotation of its corners.
inline ::testing::AssertionResult sameFacets(const std::vector<Facet>& a, const std::vector<Facet>& b,
                                             float tolerance = 1e-4f)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " facets against " << b.size();
    // Only the first differing facet is reported, and the message shows just its first corner.
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameFacet(a[i], b[i], tolerance))
            return ::testing::AssertionFailure()
                   << "facet " << i << " differs: (" << a[i][0].X << "," << a[i][0].Y << "," << a[i][0].Z << ") vs ("
                   << b[i][0].X << "," << b[i][0].Y << "," << b[i][0].Z << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near3(const vector3df& a, const vector3df& b, float tolerance = 1e-4f)
{
    if (a.equals(b, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.X << ", " << a.Y << ", " << a.Z << ") is not (" << b.X << ", "
                                         << b.Y << ", " << b.Z << ")";
}

// A scene on the null driver in its own application folder with the media.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.copyPart("media"));
        // This runs before the scene is created, so the scene is built against the replaced
        // registry.
        MachineConfigRegistry::replaceInstanceForTesting();
        scene = std::make_unique<WorkspaceScene>(0);
        scene->createDevice(400, 300);
        ASSERT_NE(scene->device(), nullptr);
    }
    void TearDown() override { scene.reset(); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        tree.writeFile("models/" + name, bytes);
        // The returned path is tree.path() joined directly to models/, so tree.path() is expected
        // to end in a separator.
        return tree.path() + "models/" + name;
    }
    QString cubeFile(const QString& name, const vector3df& lo, const vector3df& hi)
    {
        return writeFile(name, binaryStl(boxFacets(lo, hi)));
    }
    // A machine type with this platform size, named by its size.
    MachineConfig* machine(int x, int y, int z)
    {
        const QString type = QString("Plate %1x%2x%3").arg(x).arg(y).arg(z);
        const QByteArray json = QString(R"({ "axes": { "X": { "platform_length": %1 }, "Y": { "platform_length": %2 },
                                              "Z": { "platform_length": %3 } } })")
                                    .arg(x)
                                    .arg(y)
                                    .arg(z)
                                    .toUtf8();
        tree.writeFile("machine/" + type + "/" + type + ".json", json);
        return MachineConfigRegistry::instance()->configFor(type);
    }
    TqModelNodeDecorator* load(const QString& path)
    {
        // EXPECT rather than ASSERT records a failed load but still returns model(modelCount() -
        // 1), so the caller must not assume the new model is what it gets.
        EXPECT_TRUE(scene->loadModel(path));
        return scene->model(scene->modelCount() - 1);
    }
    // Renders so that the camera sits where the animator puts it.
    void settle(int frames = 2)
    {
        for (int i = 0; i < frames; ++i)
            scene->render();
    }
    QPoint screenOf(TqModelNodeDecorator* m)
    {
        // The centre of the model's world bounding box is projected to widget pixels, giving a
        // point that lands on the model when clicked.
        const irr::core::position2di p = scene->screenPositionOf(m->worldBox().getCenter());
        return QPoint(p.X, p.Y);
    }
    void click(const QPoint& p, Qt::MouseButton button = Qt::LeftButton)
    {
        // The press reports the button both as the cause and as held, and the release reports none
        // held, as Qt does for a real click; the bool tells mouseEvent which of the two it is.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(p), button, button, Qt::NoModifier);
        scene->mouseEvent(&press, true);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), button, Qt::NoButton, Qt::NoModifier);
        scene->mouseEvent(&release, false);
    }
    void moveTo(const QPoint& p, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // A move carries NoButton as its cause, and held buttons go in buttons, so a drag is
        // press, moveTo with the button held, then release.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(p), Qt::NoButton, buttons, Qt::NoModifier);
        scene->mouseMoveEvent(&move);
    }
    void press(const QPoint& p, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), QPointF(p), button, button, Qt::NoModifier);
        scene->mouseEvent(&e, true);
    }
    void release(const QPoint& p, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), QPointF(p), button, Qt::NoButton, Qt::NoModifier);
        scene->mouseEvent(&e, false);
    }

    // Declared before scene, so C++ destroys scene first, while the tree it was built on still
    // exists.
    TempAppTree tree;
    std::unique_ptr<WorkspaceScene> scene;
};
