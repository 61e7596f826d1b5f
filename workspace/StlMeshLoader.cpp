/*
 * Reads STL meshes, binary or ASCII, into a single Irrlicht buffer with 32-bit indices. read peeks
 * at the header. A file whose length matches the declared facet count exactly is read as binary;
 * otherwise a file starting with "solid" is read as text; anything else is rejected with a reason.
 * Both readers mirror X, store three vertices per facet with reversed corners, grow the bounding
 * box as they go, and hand the buffer to finish, which wraps it in an animated mesh owned by the
 * caller. readFile and the Irrlicht Loader are entry points into read.
 */
#include "StlMeshLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

using namespace irr;

namespace StlMeshLoader {

namespace {

// An 80-byte header followed by a 4-byte little-endian facet count.
constexpr qint64 kHeaderSize = 84;
// Twelve 4-byte floats (normal and three corners) plus a 2-byte attribute.
constexpr qint64 kFacetSize = 50;
// 20000 facets of 50 bytes are read 1,000,000 bytes at a time, which bounds the temporary buffer.
constexpr qint64 kFacetsPerChunk = 20000;

struct Facet {
    core::vector3df normal;
    core::vector3df corner[3];
    video::SColor color{0xffffffff};
};

// Mirroring X reverses each triangle's winding; storeFacet puts the corners in reverse order,
// which turns it back.
core::vector3df negatedX(float x, float y, float z) { return core::vector3df(-x, y, z); }

bool isFinite(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

const char* const kNotFinite = "a corner coordinate is not a finite number";

// Appends the facet's three vertices in Irrlicht's order.
void storeFacet(const Facet& f, video::S3DVertex* out)
{
    core::vector3df normal = f.normal;
    // A zero normal in the file is replaced by the normal of the plane through the corners, in
    // their stored order.
    if (normal == core::vector3df())
        normal = core::plane3df(f.corner[2], f.corner[1], f.corner[0]).Normal;
    out[0] = video::S3DVertex(f.corner[2], normal, f.color, core::vector2df());
    out[1] = video::S3DVertex(f.corner[1], normal, f.color, core::vector2df());
    out[2] = video::S3DVertex(f.corner[0], normal, f.color, core::vector2df());
}

float floatAt(const char* p)
{
    // Builds the float from its little-endian bits through memcpy, which also works on unaligned
    // data.
    quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

scene::SAnimatedMesh* finish(scene::CDynamicMeshBuffer* buffer, const core::aabbox3df& box)
{
    buffer->setBoundingBox(box);
    buffer->setHardwareMappingHint(scene::EHM_STATIC);
    // Each container takes a reference and the creator then drops its own, so the returned mesh
    // holds the only chain of references.
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    auto* animated = new scene::SAnimatedMesh(mesh);
    mesh->drop();
    animated->recalculateBoundingBox();
    return animated;
}

void growBox(core::aabbox3df& box, bool& first, const video::S3DVertex* v)
{
    for (int i = 0; i < 3; ++i) {
        // The first vertex resets the box, so the box starts at that vertex rather than at its
        // initial value.
        if (first) {
            box.reset(v[i].Pos);
            first = false;
        } else {
            box.addInternalPoint(v[i].Pos);
        }
    }
}

scene::SAnimatedMesh* readBinary(QIODevice& in, qint64 facets, QString* error)
{
    // Three 32-bit indices per facet.
    if (facets * 3 > qint64(std::numeric_limits<u32>::max())) {
        if (error)
            *error = QStringLiteral("too many facets");
        return nullptr;
    }
    auto* buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    // Corners are not shared between facets: facet k owns vertices 3k to 3k+2.
    buffer->getVertexBuffer().set_used(u32(facets * 3));
    buffer->getIndexBuffer().set_used(u32(facets * 3));
    auto* vertices = static_cast<video::S3DVertex*>(buffer->getVertexBuffer().pointer());
    auto* indices = static_cast<u32*>(buffer->getIndexBuffer().pointer());
    core::aabbox3df box;
    bool first = true;
    QByteArray chunk;
    qint64 done = 0;
    while (done < facets) {
        const qint64 n = std::min(kFacetsPerChunk, facets - done);
        chunk = in.read(n * kFacetSize);
        // A short read means the file is shorter than its facet count says; the buffer is dropped
        // before returning.
        if (chunk.size() != n * kFacetSize) {
            buffer->drop();
            if (error)
                *error = QStringLiteral("the file ends inside a facet");
            return nullptr;
        }
        const char* p = chunk.constData();
        for (qint64 k = 0; k < n; ++k, p += kFacetSize) {
            Facet f;
            f.normal = negatedX(floatAt(p), floatAt(p + 4), floatAt(p + 8));
            for (int c = 0; c < 3; ++c) {
                const char* q = p + 12 + 12 * c;
                f.corner[c] = negatedX(floatAt(q), floatAt(q + 4), floatAt(q + 8));
                // Corners are checked for finite values, but the normal is not.
                if (!isFinite(f.corner[c])) {
                    buffer->drop();
                    if (error)
                        *error = QString::fromLatin1(kNotFinite);
                    return nullptr;
                }
            }
            const quint16 attribute = qFromLittleEndian<quint16>(p + 48);
            // With the top bit set, the 16 bits are read as an A1R5G5B5 color. Otherwise the facet
            // stays white.
            if (attribute & 0x8000)
                f.color = video::SColor(video::A1R5G5B5toA8R8G8B8(attribute));
            const qint64 base = (done + k) * 3;
            storeFacet(f, vertices + base);
            growBox(box, first, vertices + base);
            // Indices equal vertex positions, one for each stored corner.
            indices[base] = u32(base);
            indices[base + 1] = u32(base + 1);
            indices[base + 2] = u32(base + 2);
        }
        done += n;
    }
    return finish(buffer, box);
}

// simplified collapses runs of whitespace into single spaces, so splitting gives no empty words.
QList<QByteArray> tokensOf(const QByteArray& line) { return line.simplified().split(' '); }

bool parseFloat(const QByteArray& token, float& out)
{
    const char* begin = token.constData();
    const char* end = begin + token.size();
    // from_chars does not accept a leading '+', so one is skipped.
    if (begin != end && *begin == '+')
        ++begin;
    auto result = std::from_chars(begin, end, out);
    // The whole token must be consumed: "1.5x" fails. from_chars can still accept words like
    // "inf", which the callers' finiteness check catches.
    return result.ec == std::errc() && result.ptr == end;
}

bool parseVector(const QList<QByteArray>& t, int from, core::vector3df& out)
{
    float x, y, z;
    // Exactly three numbers must follow, with nothing after them.
    if (t.size() != from + 3 || !parseFloat(t[from], x) || !parseFloat(t[from + 1], y) ||
        !parseFloat(t[from + 2], z))
        return false;
    out = negatedX(x, y, z);
    return true;
}

// Next line that is not blank, split into words; false at the end of the data.
bool nextWords(QIODevice& in, QList<QByteArray>& words)
{
    while (!in.atEnd()) {
        // Surrounding whitespace is trimmed, so a line of only spaces counts as blank.
        const QByteArray line = in.readLine().trimmed();
        if (!line.isEmpty()) {
            words = tokensOf(line);
            return true;
        }
    }
    return false;
}

scene::SAnimatedMesh* readAscii(QIODevice& in, QString* error)
{
    auto fail = [error](const QString& why) -> scene::SAnimatedMesh* {
        if (error)
            *error = why;
        return nullptr;
    };
    QList<QByteArray> w;
    // Only the first word is checked; a solid name after it is ignored.
    if (!nextWords(in, w) || w[0] != "solid")
        return fail(QStringLiteral("no \"solid\" line"));
    std::vector<video::S3DVertex> vertices;
    core::aabbox3df box;
    bool first = true;
    while (nextWords(in, w)) {
        // Running out of lines ends the loop just as "endsolid" does, so a missing "endsolid" is
        // accepted.
        if (w[0] == "endsolid")
            break;
        Facet f;
        if (w.size() < 2 || w[0] != "facet" || w[1] != "normal" || !parseVector(w, 2, f.normal))
            return fail(QStringLiteral("malformed facet line"));
        if (!nextWords(in, w) || w.size() != 2 || w[0] != "outer" || w[1] != "loop")
            return fail(QStringLiteral("malformed \"outer loop\" line"));
        for (auto& corner : f.corner) {
            // Each of the three corners must be a "vertex" line with exactly three numbers.
            if (!nextWords(in, w) || w[0] != "vertex" || !parseVector(w, 1, corner))
                return fail(QStringLiteral("malformed vertex line"));
            if (!isFinite(corner))
                return fail(QString::fromLatin1(kNotFinite));
        }
        if (!nextWords(in, w) || w.size() != 1 || w[0] != "endloop" || !nextWords(in, w) || w.size() != 1 ||
            w[0] != "endfacet")
            return fail(QStringLiteral("malformed facet end"));
        const size_t base = vertices.size();
        vertices.resize(base + 3);
        storeFacet(f, vertices.data() + base);
        growBox(box, first, vertices.data() + base);
    }
    // A text file with only "solid" and "endsolid" has no facets and is refused.
    if (vertices.empty())
        return fail(QStringLiteral("the file holds no facet"));
    auto* buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    buffer->getVertexBuffer().set_used(u32(vertices.size()));
    // Vertices are collected in a growing vector first, because the facet count is not known until
    // the end.
    std::copy(vertices.begin(), vertices.end(), static_cast<video::S3DVertex*>(buffer->getVertexBuffer().pointer()));
    buffer->getIndexBuffer().set_used(u32(vertices.size()));
    auto* indices = static_cast<u32*>(buffer->getIndexBuffer().pointer());
    for (size_t i = 0; i < vertices.size(); ++i)
        indices[i] = u32(i);
    return finish(buffer, box);
}

} // namespace

scene::SAnimatedMesh* read(QIODevice& in, QString* error)
{
    auto fail = [error](const QString& why) -> scene::SAnimatedMesh* {
        if (error)
            *error = why;
        return nullptr;
    };
    const qint64 size = in.size();
    // peek leaves the data in place, so the text reader sees the file from its start.
    const QByteArray head = in.peek(kHeaderSize);
    if (head.size() == kHeaderSize) {
        const quint32 count = qFromLittleEndian<quint32>(head.constData() + 80);
        // Example: a count of 2 fits a file of exactly 84 + 2 * 50 = 184 bytes. This test comes
        // first, so a binary file whose header begins with "solid" is still read as binary.
        if (kHeaderSize + kFacetSize * qint64(count) == size) {
            if (count == 0)
                return fail(QStringLiteral("the file holds no facet"));
            // Skips the header, so readBinary starts at the first facet.
            in.read(kHeaderSize);
            return readBinary(in, count, error);
        }
    }
    // Also reached by files shorter than 84 bytes, as long as they begin with "solid".
    if (head.startsWith("solid"))
        return readAscii(in, error);
    if (head.size() < kHeaderSize)
        return fail(QStringLiteral("too short for an STL file"));
    // Reading the facets that are there would show a fragment of the model as if it
    // were whole.
    const quint32 count = qFromLittleEndian<quint32>(head.constData() + 80);
    // Example: a declared count of 10 in a 300-byte file reports 216 bytes of facets where 500 are
    // expected.
    return fail(QStringLiteral("damaged: the header declares %1 facets, the file holds %2 bytes of facets")
                    .arg(count)
                    .arg(size - kHeaderSize));
}

scene::SAnimatedMesh* readFile(const QString& path, QString* error)
{
    // Before any open: opening a named pipe waits for a writer, a device may never end.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    // Refuses a file that opened but reports no bytes, before any format check.
    if (file.size() <= 0) {
        if (error)
            *error = QStringLiteral("empty");
        return nullptr;
    }
    return read(file, error);
}

bool Loader::isALoadableFileExtension(const io::path& filename) const
{
    return core::hasFileExtension(filename, "stl");
}

// Loader for Irrlicht's mesh loading. The whole file is copied into memory and parsed by read
// through a QBuffer.
scene::IAnimatedMesh* Loader::createMesh(io::IReadFile* file)
{
    const long size = file->getSize();
    if (size <= 0)
        return nullptr;
    QByteArray bytes(int(size), Qt::Uninitialized);
    file->seek(0);
    if (file->read(bytes.data(), u32(size)) != s32(size))
        return nullptr;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // No error string is passed, so failures here return null without a reason.
    return read(buffer);
}

} // namespace StlMeshLoader
