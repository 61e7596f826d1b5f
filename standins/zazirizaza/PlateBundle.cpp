/*
 * Turns a zip bundle into triangle lists, one per tool. readEntries loads every readable zip entry
 * into memory by its exact name. readPlateBundle parses manifest.json from that map and walks its
 * instances. Each instance's mesh entry goes through parseStl, and its corners are then moved by
 * the instance's matrix. A problem with a single instance becomes a warning or a silent skip; only
 * an unreadable zip or a missing or non-object manifest makes readPlateBundle return false.
 */
#include "PlateBundle.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <cmath>
#include <cstring>
#include <map>
#include <unzip.h>

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1;
    return m;
}

// transformations[xform].matrix as 4 rows of 4 numbers; the identity otherwise.
Matrix matrixOf(const QJsonObject& manifest, const QJsonObject& instance)
{
    // Any failure falls back to the identity, so the instance is placed as stored rather than
    // dropped. That covers a non-string xform, an unknown transformation, a matrix that is not 4
    // by 4, and a non-number or infinite cell.
    const QJsonValue xform = instance.value("xform");
    if (!xform.isString())
        return identity();
    const QJsonValue matrix = manifest.value("transformations").toObject().value(xform.toString()).toObject().value("matrix");
    if (!matrix.isArray() || matrix.toArray().size() != 4)
        return identity();
    Matrix m{};
    const QJsonArray rows = matrix.toArray();
    for (int r = 0; r < 4; ++r) {
        if (!rows.at(r).isArray() || rows.at(r).toArray().size() != 4)
            return identity();
        const QJsonArray row = rows.at(r).toArray();
        for (int c = 0; c < 4; ++c) {
            if (!row.at(c).isDouble() || !std::isfinite(row.at(c).toDouble()))
                return identity();
            m[r][c] = static_cast<float>(row.at(c).toDouble());
        }
    }
    return m;
}

// Uses only the upper-left 3x3 part, so translation plays no part. A scale of -1 on x alone gives
// -1, which marks a mirroring matrix.
double determinant3(const Matrix& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
        + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool readEntries(const QString& path, std::map<QByteArray, QByteArray>& entries, QString& error)
{
    // Only a failure to open the archive is reported. An entry is skipped silently when its info
    // can't be read, its name overflows the 1024-byte buffer, its size reaches 2^31 bytes, or it
    // can't be opened or fully read.
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        error = QStringLiteral("%1 is not a readable zip archive").arg(path);
        return false;
    }
    int status = unzGoToFirstFile(zip);
    while (status == UNZ_OK) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
            && info.size_filename < sizeof name && info.uncompressed_size < (1u << 31)
            && unzOpenCurrentFile(zip) == UNZ_OK) {
            QByteArray bytes(static_cast<int>(info.uncompressed_size), Qt::Uninitialized);
            // An empty entry skips the read and counts as complete with 0 bytes.
            const int got = bytes.isEmpty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            unzCloseCurrentFile(zip);
            if (got == bytes.size())
                entries[QByteArray(name, static_cast<int>(info.size_filename))] = bytes;
        }
        status = unzGoToNextFile(zip);
    }
    unzClose(zip);
    return true;
}

std::vector<PlateTriangle> parseAsciiStl(const QByteArray& bytes)
{
    std::vector<PlateTriangle> triangles;
    // simplified() turns every run of whitespace into one space, so splitting on a space yields
    // the words whatever the line layout.
    const QList<QByteArray> words = bytes.simplified().split(' ');
    PlateTriangle t{};
    int corner = 0;
    // Only the three words after each "vertex" are used, and non-numbers read as 0. Every third
    // vertex closes a triangle, and one or two trailing vertices are dropped.
    for (int i = 0; i + 3 < words.size(); ++i) {
        if (words[i] != "vertex")
            continue;
        for (int k = 0; k < 3; ++k)
            t.corners[corner][k] = words[i + 1 + k].toFloat();
        i += 3;
        if (++corner == 3) {
            triangles.push_back(t);
            corner = 0;
        }
    }
    return triangles;
}

} // namespace

std::vector<PlateTriangle> parseStl(const QByteArray& bytes)
{
    std::vector<PlateTriangle> triangles;
    // The data is taken as binary only when the size is exactly 84 + 50 × count, e.g. count 2
    // needs 184 bytes.
    if (bytes.size() >= 84) {
        quint32 count = 0;
        std::memcpy(&count, bytes.constData() + 80, 4);
        if (84 + 50 * static_cast<qint64>(count) == bytes.size()) {
            triangles.resize(count);
            for (quint32 i = 0; i < count; ++i)
                std::memcpy(triangles[i].corners.data(), bytes.constData() + 84 + 50 * i + 12, 36);
            return triangles;
        }
    }
    // Reached only when the size check failed, so binary data whose header begins with "solid" is
    // still read as binary.
    if (bytes.startsWith("solid"))
        return parseAsciiStl(bytes);
    return triangles;
}

bool readPlateBundle(const QString& path, PlateBundle& plate, QString& error)
{
    std::map<QByteArray, QByteArray> entries;
    if (!readEntries(path, entries, error))
        return false;
    auto manifestEntry = entries.find("manifest.json");
    if (manifestEntry == entries.end()) {
        error = QStringLiteral("%1 has no manifest.json").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(manifestEntry->second, &parseError);
    if (!doc.isObject()) {
        error = QStringLiteral("manifest.json of %1 is unreadable: %2").arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject manifest = doc.object();
    const QJsonObject instances = manifest.value("instances").toObject();
    // QJsonObject keeps keys sorted, so instances are placed in key order, and each key names its
    // instance in warnings.
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        const QJsonObject instance = it.value().toObject();
        const QJsonValue object = instance.value("object");
        if (!object.isString())
            continue;
        const QString construction = instance.value("construction").toString();
        int tool = 0;
        if (construction == "plastic B")
            tool = 1;
        else if (construction != "plastic A")
            plate.warnings << QStringLiteral("%1: construction \"%2\" printed with tool 0").arg(it.key(), construction);
        auto entry = entries.find(object.toString().toUtf8());
        if (entry == entries.end()) {
            plate.warnings << QStringLiteral("%1: no mesh entry \"%2\"").arg(it.key(), object.toString());
            continue;
        }
        std::vector<PlateTriangle> triangles = parseStl(entry->second);
        // Data that is no STL, or an STL without triangles, is skipped without a warning.
        if (triangles.empty())
            continue;
        const Matrix m = matrixOf(manifest, instance);
        const bool mirrored = determinant3(m) < 0;
        // Rows 0 to 2 place each corner, with column 3 as the translation; row 3 is unused. For
        // example, m[0][3] = 10 with the identity elsewhere moves every x by 10.
        for (PlateTriangle& t : triangles) {
            for (auto& c : t.corners) {
                const double x = c[0], y = c[1], z = c[2];
                for (int r = 0; r < 3; ++r)
                    c[r] = static_cast<float>(m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3]);
            }
            // A mirroring matrix reverses the winding, and swapping two corners restores it.
            if (mirrored)
                std::swap(t.corners[1], t.corners[2]);
            plate.tools[tool].push_back(t);
        }
    }
    return true;
}
