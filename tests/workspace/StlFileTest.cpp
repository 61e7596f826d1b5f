/*
 * Tests the STL reader and the binary STL writer on their own, with fixture files written into a
 * QTemporaryDir. The reader must accept ASCII files, binary files and binary files whose header
 * begins with "solid". It must reject damaged, empty and non-finite input with an error message.
 * It stores corners with X negated and in reverse order, and uses 32-bit indices so that large
 * meshes keep every facet. The writer's output is read back for its size, its binary form and its
 * facet normals, and failed writes must leave an existing file untouched.
 */
#include "MeshTools.h"
#include "StlMeshLoader.h"
#include "StlMeshWriter.h"
#include "WorkspaceTestSupport.h"

#include <QTemporaryDir>

#include <limits>

using namespace irr;

namespace {

// This holds the loaded mesh and drops it when it goes out of scope, so a failed ASSERT that
// returns early still releases the mesh.
struct Read {
    scene::SAnimatedMesh* mesh = nullptr;
    ~Read()
    {
        if (mesh)
            mesh->drop();
    }
};

// The QFile closes when it goes out of scope on return, so the bytes are on disk before the caller
// reads the returned path.
QString writeTemp(QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// The corner is reached through the index buffer: corner c of facet f is index f * 3 + c. For
// facet 2, corner 1, that is index 7.
vector3df corner(const scene::IMesh* mesh, u32 facet, u32 c)
{
    const scene::IMeshBuffer* b = mesh->getMeshBuffer(0);
    return b->getPosition(MeshTools::indexAt(b, facet * 3 + c));
}

} // namespace

TEST(StlMeshLoader, ReadsOrRejectsEachKindOfFile)
{
    QTemporaryDir dir;
    const auto cube = boxFacets({0, 0, 0}, {10, 10, 10});
    QByteArray truncatedAscii = asciiStl(cube);
    // Extra words after endloop make the end of a loop malformed.
    truncatedAscii.replace("endloop", "endloop extra words");
    QByteArray badNumber = asciiStl(cube);
    badNumber.replace("vertex 0 0 0", "vertex 0 zero 0");
    // Corners that are not finite numbers, and a normal that is not (it is never used).
    auto withCorner = [&cube](float value) {
        auto facets = cube;
        // This changes the Y of the second corner of the eighth facet.
        facets[7][1].Y = value;
        return facets;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    QByteArray infAscii = asciiStl(cube);
    infAscii.replace("vertex 10 0 0", "vertex 10 -Infinity 0");
    QByteArray nanNormal = binaryStl(cube);
    // Bytes 84 to 87 are the first component of facet 0's normal, right after the header and the
    // count.
    for (int i = 0; i < 4; ++i)
        nanNormal[84 + i] = "\x00\x00\xc0\x7f"[i];
    // The third binaryStl argument sets the facet count written in the file. In the partial case,
    // 84 + 50 * 5 + 20 = 354 bytes keep five whole facets and 20 bytes of a sixth.
    struct Case {
        const char* name;
        QByteArray bytes;
        int facets; // 0: unreadable
    } cases[] = {
        {"ascii.stl", asciiStl(cube), 12},
        {"binary.stl", binaryStl(cube), 12},
        {"solid-header.stl", binaryStl(cube, "solid but binary"), 12},
        // A facet count that does not match the size marks a damaged file, never a fragment.
        {"count-beyond-data.stl", binaryStl(cube, "fixture", 1000), 0},
        {"count-beyond-data-partial.stl", binaryStl(cube, "fixture", 1000).left(84 + 50 * 5 + 20), 0},
        {"declares-200344-holds-10.stl", binaryStl(stripFacets(10), "fixture", 200344), 0},
        {"declares-1000000-holds-5.stl", binaryStl(stripFacets(5), "fixture", 1000000), 0},
        {"count-below-data.stl", binaryStl(cube, "fixture", 5), 0},
        {"trailing-bytes.stl", binaryStl(cube) + "xx", 0},
        {"damaged-solid-header.stl", binaryStl(cube, "solid but binary", 1000), 0}, // read as ASCII
        {"zero-facets.stl", binaryStl({}), 0},
        {"zero-facets-ascii.stl", "solid empty\nendsolid empty\n", 0},
        {"header-only.stl", QByteArray(40, 'x'), 0},
        {"empty.stl", QByteArray(), 0},
        {"malformed-ascii.stl", badNumber, 0},
        {"malformed-ascii-end.stl", truncatedAscii, 0},
        {"nan-corner.stl", binaryStl(withCorner(nan)), 0},
        {"inf-corner.stl", binaryStl(withCorner(-inf)), 0},
        {"nan-corner-solid-header.stl", binaryStl(withCorner(nan), "solid but binary"), 0},
        {"nan-corner-ascii.stl", asciiStl(withCorner(nan)), 0},
        {"inf-corner-ascii.stl", infAscii, 0},
        {"largest-finite.stl", binaryStl(withCorner(std::numeric_limits<float>::max())), 12},
        {"nan-normal.stl", nanNormal, 12},
    };
    // A rejected file must give a null mesh and a non-empty error. An accepted file must give its
    // facet count and 32-bit indices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        Read r;
        r.mesh = StlMeshLoader::readFile(writeTemp(dir, c.name, c.bytes), &error);
        if (c.facets == 0) {
            EXPECT_EQ(r.mesh, nullptr);
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_NE(r.mesh, nullptr) << error.toStdString();
        EXPECT_EQ(MeshTools::triangleCount(r.mesh->getMesh(0)), u32(c.facets));
        EXPECT_EQ(r.mesh->getMesh(0)->getMeshBuffer(0)->getIndexType(), video::EIT_32BIT);
    }
    Read folder;
    // A folder path and a missing file are both rejected.
    folder.mesh = StlMeshLoader::readFile(dir.path());
    EXPECT_EQ(folder.mesh, nullptr);
    Read missing;
    missing.mesh = StlMeshLoader::readFile(dir.filePath("missing.stl"));
    EXPECT_EQ(missing.mesh, nullptr);
}

TEST(StlMeshLoader, KeepsIrrlichtsConventions)
{
    QTemporaryDir dir;
    const std::vector<Facet> one = {{vector3df(1, 2, 3), vector3df(4, 5, 6), vector3df(7, 8, 10)}};
    // Binary and ASCII forms of the same facet must give the same stored corners.
    for (const QByteArray& bytes : {binaryStl(one), asciiStl(one)}) {
        Read r;
        r.mesh = StlMeshLoader::readFile(writeTemp(dir, "one.stl", bytes));
        ASSERT_NE(r.mesh, nullptr);
        const scene::IMesh* mesh = r.mesh->getMesh(0);
        EXPECT_TRUE(near3(corner(mesh, 0, 0), {-7, 8, 10}));
        EXPECT_TRUE(near3(corner(mesh, 0, 1), {-4, 5, 6}));
        EXPECT_TRUE(near3(corner(mesh, 0, 2), {-1, 2, 3}));
        // A zero normal in the file becomes the plane normal of the stored corners.
        const vector3df expected = core::plane3df(vector3df(-7, 8, 10), vector3df(-4, 5, 6), vector3df(-1, 2, 3)).Normal;
        // Vertex 0 is the first stored corner; its normal is derived from the corners as they are
        // stored.
        const auto* v = static_cast<const video::S3DVertex*>(mesh->getMeshBuffer(0)->getVertices());
        EXPECT_TRUE(near3(v[0].Normal, expected));
        // A file with no colour gives white vertices.
        EXPECT_EQ(v[0].Color.color, 0xffffffffu);
    }
    Read coloured;
    // The last argument puts a colour into the facet's attribute word. It is read back as full red
    // with no green.
    coloured.mesh = StlMeshLoader::readFile(writeTemp(dir, "colour.stl", binaryStl(one, "c", -1, 0x8000 | 0x7C00)));
    ASSERT_NE(coloured.mesh, nullptr);
    const auto* v = static_cast<const video::S3DVertex*>(coloured.mesh->getMesh(0)->getMeshBuffer(0)->getVertices());
    EXPECT_EQ(v[0].Color.getRed(), 255u);
    EXPECT_EQ(v[0].Color.getGreen(), 0u);
}

TEST(StlMeshLoader, LargeFilesKeepEveryFacet)
{
    // Past 21,845 facets 16-bit indices wrap; facet 25,000 must point at its own corners.
    QTemporaryDir dir;
    const auto facets = stripFacets(30000);
    Read r;
    r.mesh = StlMeshLoader::readFile(writeTemp(dir, "big.stl", binaryStl(facets)));
    ASSERT_NE(r.mesh, nullptr);
    const scene::IMesh* mesh = r.mesh->getMesh(0);
    ASSERT_EQ(MeshTools::triangleCount(mesh), 30000u);
    const Facet& f = facets[25000];
    // Stored corner 0 is the file's corner 2 with X negated, and stored corner 2 is the file's
    // corner 0.
    EXPECT_TRUE(near3(corner(mesh, 25000, 0), {-f[2].X, f[2].Y, f[2].Z}));
    EXPECT_TRUE(near3(corner(mesh, 25000, 2), {-f[0].X, f[0].Y, f[0].Z}));
}

TEST(StlMeshWriter, WritesBinaryAndKeepsTheOldFileOnFailure)
{
    QTemporaryDir dir;
    Read r;
    r.mesh = StlMeshLoader::readFile(writeTemp(dir, "cube.stl", binaryStl(boxFacets({0, 0, 0}, {1, 2, 3}))));
    ASSERT_NE(r.mesh, nullptr);
    const QString out = dir.filePath("out.stl");
    ASSERT_TRUE(writeBinaryStl(r.mesh->getMesh(0), out));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.size(), 84 + 50 * 12);
    EXPECT_FALSE(bytes.startsWith("solid"));
    // Normal of the first facet is the unit (v2 - v1) x (v3 - v1).
    const auto facets = readStlFacets(out);
    ASSERT_EQ(facets.size(), 12u);
    float n[3];
    for (int k = 0; k < 3; ++k) {
        // The three little-endian floats at byte 84 are facet 0's normal; their bits are copied
        // into floats.
        quint32 bits = qFromLittleEndian<quint32>(bytes.constData() + 84 + 4 * k);
        std::memcpy(&n[k], &bits, 4);
    }
    // The expected normal is derived from the facets as read back, so it matches the corners the
    // writer actually stored.
    const vector3df expected = (facets[0][1] - facets[0][0]).crossProduct(facets[0][2] - facets[0][0]).normalize();
    EXPECT_TRUE(near3(vector3df(n[0], n[1], n[2]), expected));

    // A target inside a missing folder, and a folder as the target, fail.
    EXPECT_FALSE(writeBinaryStl(r.mesh->getMesh(0), dir.filePath("missing/out.stl")));
    EXPECT_FALSE(writeBinaryStl(r.mesh->getMesh(0), dir.path()));
    EXPECT_FALSE(writeBinaryStl(nullptr, out));
    // The three failed writes left the 12 facets written earlier in place.
    EXPECT_EQ(readStlFacets(out).size(), 12u);
}
