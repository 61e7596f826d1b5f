#pragma once

#include "Slic3rJob.h"

#include <QByteArray>

// Slic3r's G-code in the own slicer's form: the header comments, G21/G90/M82/M83, every
// G92 and T0/T1 kept, each G0/G1 as "G1 X Y Z F [E]" with modal values, the temperature
// lines that follow the first move with S and T (heating before it and switching off
// are the machine's sequences' work), M106 from the fan layer on and M107 at the end,
// and the two filament summary lines (tool 0 "A" = right, tool 1 "B" = left).
QByteArray rewriteGCode(const QByteArray& slic3rGCode, const RewriteSettings& settings);
