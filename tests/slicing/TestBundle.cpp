/*
 * Builds fixture input for the slicing tests: 4×4 placement matrices, a binary STL cube and zip
 * bundles. A bundle's manifest ties each instance to its object, a numbered transform and a
 * construction name. writeTestBundle takes its STL bytes from cubeStl or a caller and its matrices
 * from translation or a caller, and writes them into one zip with libz's minizip calls.
 */
#include "TestBundle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <map>
#include <zip.h>

TestMatrix translation(double x, double y, double z)
{
    // Rows are row-major, with the offset in the last column, as writeTestBundle writes them out.
    return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}}};
}

// The STL is binary: an 80-byte header, a facet count of 12 and 50 bytes per facet, 684 bytes in
// all. Every normal is zero and the vertices are copied as raw host floats.
QByteArray cubeStl(double s)
{
    const float v[8][3] = {{0, 0, 0}, {float(s), 0, 0}, {float(s), float(s), 0}, {0, float(s), 0},
                           {0, 0, float(s)}, {float(s), 0, float(s)}, {float(s), float(s), float(s)}, {0, float(s), float(s)}};
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    QByteArray bytes(80, '\0');
    std::memcpy(bytes.data(), "libzarth_export test cube", 25);
    const quint32 count = 12;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& t : f) {
        const float normal[3] = {0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k)
            bytes.append(reinterpret_cast<const char*>(v[t[k]]), 12);
        bytes.append(2, '\0');
    }
    return bytes;
}

bool writeTestBundle(const QString& path, const QVector<TestInstance>& instances, bool noManifest)
{
    // A std::map sorts entries by name, so zip order does not depend on input order. Instances
    // that share an object name share one entry, and the last non-empty STL wins.
    std::map<QByteArray, QByteArray> entries;
    QJsonObject objects, transformations, jsonInstances, constructions;
    for (int i = 0; i < instances.size(); ++i) {
        const TestInstance& in = instances[i];
        // An empty STL adds no zip entry, yet the manifest still names the object.
        if (!in.stl.isEmpty())
            entries[in.object.toUtf8()] = in.stl;
        objects[in.object] = QJsonObject();
        QJsonArray rows;
        for (const auto& row : in.matrix)
            rows.append(QJsonArray{row[0], row[1], row[2], row[3]});
        const QString n = QString::number(i + 1);
        transformations["transform" + n] = QJsonObject{{"matrix", rows}};
        jsonInstances["instance" + n] = QJsonObject{
            {"object", in.object}, {"scale", "mm"}, {"xform", "transform" + n}, {"construction", in.construction}};
        constructions[in.construction] = QJsonObject();
    }
    QJsonObject manifest{{"namespace", "http://fabrikor.invalid/ns/zarth.0.1.1.1"},
                         {"attribution", QJsonObject{{"author", "Unknown"}, {"license", "Unknown"}}},
                         {"objects", objects},
                         {"transformations", transformations},
                         {"instances", jsonInstances},
                         {"constructions", constructions}};
    if (!noManifest)
        entries["manifest.json"] = QJsonDocument(manifest).toJson();

    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The zip is closed even after a failed entry; once ok turns false, later entries are skipped.
    return zipClose(zip, "Fabrikor Zarth file") == ZIP_OK && ok;
}
