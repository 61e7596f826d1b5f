/*
 * Rewrites G-code into a narrow form. rewriteGCode keeps only units, positioning, E-mode, tool,
 * temperature, G92 and G0/G1 lines, and drops comments and everything else. Moves become G1 lines
 * that carry X, Y, Z and F from MoveState. E is passed through as given and added to a per-tool
 * total. A fan-on line is added at the configured layer, and the output ends with fan off and the
 * filament used by each tool.
 */
#include "GCodeRewrite.h"

#include "SlicerAddress.h"

#include <QList>
#include <cmath>

namespace {

QByteArray fixed(double value, int decimals)
{
    // Rounding before formatting lets -0.0004 at 3 decimals become -0. The next line turns that
    // into 0, so the output is "0.000".
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0.000"
    return QByteArray::number(rounded, 'f', decimals);
}

struct MoveState {
    double x = 0, y = 0, z = 0, f = 0, e = 0;
    bool relativeE = false;
    int tool = 0;
    // Filament used by tools 0 and 1, indexed by tool. topZ is the highest Z seen, and layer
    // counts the times Z rose above it.
    double used[2] = {0, 0};
    double topZ = 0;
    int layer = 0;
};

} // namespace

QByteArray rewriteGCode(const QByteArray& input, const RewriteSettings& settings)
{
    QByteArray out;
    out.reserve(input.size());
    out += "; Fabrikor Industries zazirizaza stand-in\n; Quorvane plate\n";
    out += kSlicerAddressComment;
    out += '\n';
    MoveState s;
    s.f = settings.travelFeed;
    bool fanOn = false;
    bool moved = false;
    const QList<QByteArray> lines = input.split('\n');
    // The loop takes a copy so that truncate does not touch the input list.
    for (QByteArray line : lines) {
        const int comment = line.indexOf(';');
        if (comment >= 0)
            line.truncate(comment);
        // simplified collapses runs of whitespace. A blank line becomes one empty word, matches no
        // command and is dropped.
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray& command = words.first();
        if (command == "G21" || command == "G90" || command == "M82" || command == "M83") {
            // G21 and G90 leave relativeE as it was. Only M83 sets it and only M82 clears it.
            s.relativeE = command == "M83" ? true : command == "M82" ? false : s.relativeE;
            out += command + '\n';
            continue;
        }
        if (command == "T0" || command == "T1") {
            s.tool = command == "T1" ? 1 : 0;
            out += command + '\n';
            continue;
        }
        if (command == "M104" || command == "M109") {
            double temperature = 0;
            int tool = s.tool;
            for (const QByteArray& w : words) {
                if (w.startsWith('S'))
                    temperature = w.mid(1).toDouble();
                else if (w == "T0" || w == "T1")
                    tool = w == "T1" ? 1 : 0;
            }
            // Temperatures are written only after the first move and only when S is above 0,
            // always with an explicit T. "M104 S210" with T1 active becomes "M104 S210 T1".
            if (moved && temperature > 0)
                out += command + " S" + fixed(temperature, 0) + " T" + QByteArray::number(tool) + '\n';
            continue;
        }
        if (command == "G92") {
            for (const QByteArray& w : words) {
                if (w.startsWith('E'))
                    s.e = w.mid(1).toDouble();
            }
            out += words.join(' ') + '\n';
            continue;
        }
        if (command != "G0" && command != "G1")
            continue;
        bool hasPosition = false, hasE = false;
        double e = 0;
        for (int i = 1; i < words.size(); ++i) {
            const QByteArray& w = words[i];
            if (w.isEmpty())
                continue;
            // A word with a non-numeric value reads as 0.
            const double v = w.mid(1).toDouble();
            switch (w[0]) {
            case 'X': s.x = v; hasPosition = true; break;
            case 'Y': s.y = v; hasPosition = true; break;
            case 'Z': s.z = v; hasPosition = true; break;
            case 'F': s.f = v; break;
            case 'E': e = v; hasE = true; break;
            default: break;
            }
        }
        if (!hasPosition && !hasE)
            continue; // an F-only line just updates F
        // The 1e-9 margin ignores float noise. Z 0.2 then 0.4 gives layers 1 and 2, and a return
        // to 0.2 adds none.
        if (s.z > s.topZ + 1e-9) {
            s.topZ = s.z;
            ++s.layer;
            if (settings.fanCommand && !fanOn && s.layer >= settings.fanLayer) {
                out += "M106\n";
                fanOn = true;
            }
        }
        // Every axis is written from the state, so axes missing from the line repeat their last
        // values. F starts at travelFeed.
        out += "G1 X" + fixed(s.x, 3) + " Y" + fixed(s.y, 3) + " Z" + fixed(s.z, 3) + " F" + fixed(s.f, 0);
        if (hasE) {
            // With absolute E, s.e 1.0 and E1.5 add 0.5 and s.e becomes 1.5. With relative E, e is
            // added as it is and s.e stays put.
            const double delta = s.relativeE ? e : e - s.e;
            s.used[s.tool] += delta;
            s.e = s.relativeE ? s.e : e;
            out += " E" + fixed(e, 5);
        }
        out += '\n';
        moved = true;
    }
    if (fanOn)
        out += "M107\n";
    out += "; Extruder: A Filament used: [" + fixed(s.used[0], 2) + "]\n";
    out += "; Extruder: B Filament used: [" + fixed(s.used[1], 2) + "]\n";
    return out;
}
