#pragma once

#include <QString>

// What the preview window tells about a G-code file.
struct GCodeSummary {
    long lines = 0;
    long moves = 0;  // G0 and G1
    int layers = 0;  // distinct Z of extruding moves
    bool haveRange = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};

// False when the file cannot be read.
bool summarizeGCode(const QString& path, GCodeSummary& summary);
QString summaryText(const GCodeSummary& summary);
