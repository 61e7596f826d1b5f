/*
 * Keeps the own slicer's profile document and pause heights as function-local statics, made on
 * first call and kept until exit, and turns pause text and settings choices into values and file
 * names.
 */
#include "SlicerProfile.h"

#include "Folders.h"
#include "NumberFormat.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

rapidjson::Document& activeSlicerProfile()
{
    static rapidjson::Document document;
    return document;
}

QList<double>& pauseHeights()
{
    static QList<double> heights;
    return heights;
}

QList<double> parsePauseHeights(const QString& text)
{
    QList<double> heights;
    const QStringList entries = text.split(',', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        bool ok = false;
        const double value = entry.trimmed().toDouble(&ok);
        // toDouble takes "nan" and "inf"; a NaN would also break the sort.
        if (ok && std::isfinite(value))
            heights.append(value);
    }
    std::sort(heights.begin(), heights.end());
    return heights;
}

QString formatPauseHeights(const QList<double>& heights)
{
    QStringList texts;
    for (double h : heights)
        texts.append(formatG(h));
    return texts.join(',');
}

bool isValidCustomProfileName(const QString& name)
{
    // A leading dot hides the folder from the profile list.
    if (name.isEmpty() || name.startsWith('.'))
        return false;
    if (name.contains('/') || name.contains('\\'))
        return false;
    return name != "Low" && name != "Standard" && name != "High";
}

QString baseProfileFileName(int resolution, int material)
{
    // Any material other than 0 or 1, such as Other (2), gets the one generic file whatever the
    // resolution.
    if (material != 0 && material != 1)
        return QStringLiteral("vuviduvuri.config");
    QString name = QStringLiteral("vuviduvuri-");
    switch (resolution) {
    case 0: name += "low-"; break;
    case 1: name += "standard-"; break;
    case 2: name += "high-"; break;
    // A resolution outside 0 to 2, such as Custom (3), adds no part, so (3, 1) gives the base name
    // followed by "pla.config".
    default: break;
    }
    name += material == 0 ? "abs" : "pla";
    return name + ".config";
}

QString customProfilePath(const QString& name)
{
    return profilesDirPath() + name + "/vuviduvuri.config";
}
