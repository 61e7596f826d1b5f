/*
 * Scans a G-code file into a GCodeSummary and formats a summary as display text. summarizeGCode
 * adds to the counters of the summary it is given and sets the ranges from the first move it
 * finds; summaryText only reads the result.
 */
#include "GCodeSummary.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// On the first sample both bounds take the value, so the zero defaults never widen a range.
void extend(double& lo, double& hi, double v, bool first)
{
    lo = first ? v : std::min(lo, v);
    hi = first ? v : std::max(hi, v);
}

} // namespace

bool summarizeGCode(const QString& path, GCodeSummary& s)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The position starts at the origin and carries over between lines, so a move that names no
    // axis still extends the ranges with the last known point.
    double x = 0, y = 0, z = 0;
    QSet<qint64> layerZ;
    bool first = true;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++s.lines;
        const int comment = line.indexOf(';');
        if (comment >= 0)
            line.truncate(comment);
        // simplified trims and collapses whitespace, so "G1   X5" splits into G1 and X5; the
        // command word must be exactly G0 or G1, in upper case.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.isEmpty() || (words[0] != "G0" && words[0] != "G1"))
            continue;
        ++s.moves;
        bool extrudes = false;
        for (const QByteArray& w : words.mid(1)) {
            if (w.size() < 2)
                continue;
            bool ok = false;
            const double v = w.mid(1).toDouble(&ok);
            if (!ok || !std::isfinite(v))
                continue;
            switch (w[0]) {
            case 'X': x = v; break;
            case 'Y': y = v; break;
            case 'Z': z = v; break;
            case 'E':
            case 'A':
            case 'B': extrudes = extrudes || v != 0; break;
            default: break;
            }
        }
        extend(s.minX, s.maxX, x, first);
        extend(s.minY, s.maxY, y, first);
        extend(s.minZ, s.maxZ, z, first);
        first = false;
        s.haveRange = true;
        if (extrudes)
            layerZ.insert(std::llround(z * 1000));
    }
    s.layers = layerZ.size();
    return true;
}

QString summaryText(const GCodeSummary& s)
{
    QString text = QStringLiteral("Lines: %1\nMoves (G0/G1): %2\nLayers: %3\n").arg(s.lines).arg(s.moves).arg(s.layers);
    if (s.haveRange)
        text += QStringLiteral("X: %1 to %2 mm\nY: %3 to %4 mm\nZ: %5 to %6 mm")
                    .arg(s.minX).arg(s.maxX).arg(s.minY).arg(s.maxY).arg(s.minZ).arg(s.maxZ);
    else
        text += QStringLiteral("No moves");
    return text;
}
