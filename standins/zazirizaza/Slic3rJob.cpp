/*
 * Builds the two files Slic3r reads, plus the settings the G-code rewrite needs, from the profile
 * JSON and the read plate. slic3rIni writes key = value lines with Slic3r's own heating, custom
 * G-code and cooling switched off. plateAmf writes all triangles as one object with a volume for
 * each tool that has triangles. rewriteSettings picks the travel feed and the fan choices. A
 * member of the wrong JSON type counts as missing and takes the fallback given at its call.
 */
#include "Slic3rJob.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <cmath>

namespace {

// A missing or non-number member gives the fallback, and no range is checked.
double number(const QJsonObject& o, const char* name, double fallback)
{
    const QJsonValue v = o.value(name);
    return v.isDouble() ? v.toDouble() : fallback;
}

bool flag(const QJsonObject& o, const char* name, bool fallback)
{
    const QJsonValue v = o.value(name);
    return v.isBool() ? v.toBool() : fallback;
}

// Any missing level of extrusionProfiles.<part>.feedrate, or a non-number there, gives the
// fallback.
double feed(const QJsonObject& profile, const char* part, double fallback)
{
    const QJsonValue v = profile.value("extrusionProfiles").toObject().value(part).toObject().value("feedrate");
    return v.isDouble() ? v.toDouble() : fallback;
}

// Uses six significant digits in the shortest form: 0.2 gives "0.2", 20 gives "20", and 1234567
// gives "1.23457e+06".
QString num(double value)
{
    return QString::number(value, 'g', 6);
}

// Slic3r's extruder for raft, support and skirt: the chosen material + 1. Mixed
// (colour-matched) takes the plate's tool when only one prints; on a plate of both
// tools it is 0, which Slic3r 1.3.0 rejects ("Invalid value for
// support_material_extruder"), so Slic3r keeps its default (tool 0).
int supportExtruder(const QJsonObject& p, const PlateBundle& plate)
{
    // When a raft prints, its settings decide; otherwise the support's settings do. Their mixed
    // defaults differ: false for the raft, true for support. For example, a raft without mixing
    // and defaultRaftMaterial 1 gives extruder 2.
    const bool raft = flag(p, "doRaft", true);
    const bool mixed = raft ? flag(p, "doMixedRaft", false) : flag(p, "doMixedSupport", true);
    const double material = raft ? number(p, "defaultRaftMaterial", 0) : number(p, "defaultSupportMaterial", 0);
    if (!mixed)
        return static_cast<int>(material) + 1;
    // When exactly one tool has triangles, tool 1 alone gives extruder 2 and tool 0 alone gives 1.
    // When both tools are empty or both are filled, the result falls through to 0.
    if (plate.tools[0].empty() != plate.tools[1].empty())
        return plate.tools[0].empty() ? 2 : 1;
    return 0;
}

} // namespace

QByteArray slic3rIni(const QJsonObject& p, const PlateBundle& plate)
{
    const double layer = number(p, "layerHeight", 0.2);
    QStringList diameters;
    const QJsonArray extruders = p.value("extruderProfiles").toArray();
    for (const QJsonValue& e : extruders) {
        const QJsonValue d = e.toObject().value("feedDiameter");
        if (d.isDouble())
            diameters << num(d.toDouble());
    }
    // Slic3r always gets two diameters. If none is found, 1.75 is used twice; a single one is
    // repeated; past two, mid(0, 2) keeps the first two.
    if (diameters.isEmpty())
        diameters << "1.75";
    if (diameters.size() == 1)
        diameters << diameters.first();
    const QString nozzle = num(number(p, "nozzleDiameter", 0.4));
    const int support = supportExtruder(p, plate);
    // The machine's start sequence heats for the first layer. A first-layer temperature of
    // 0 keeps Slic3r from heating at the top and makes it set "temperature" for each tool
    // it prints with as the second layer begins.
    const QString temperatures = num(std::round(number(p, "extruderTemp0", 210))) + ","
        + num(std::round(number(p, "extruderTemp1", 210)));
    // fill_density turns the fraction into a percent, so 0.2 gives "20%". Both layer heights are
    // equal, and raft_layers is 0 whenever doRaft is false. The temperatures are rounded whole
    // degrees, so 209.6 gives "210". The bed spans 1000 mm each way around the origin.
    QStringList lines = {
        "layer_height = " + num(layer),
        "first_layer_height = " + num(layer),
        "fill_density = " + num(number(p, "infillDensity", 0.2) * 100) + "%",
        "perimeters = " + num(number(p, "numberOfShells", 2)),
        "travel_speed = " + num(number(p, "rapidMoveFeedRateXY", 90)),
        "perimeter_speed = " + num(feed(p, "insets", 60)),
        "infill_speed = " + num(feed(p, "infill", 60)),
        "solid_infill_speed = " + num(feed(p, "infill", 60)),
        "first_layer_speed = " + num(feed(p, "firstlayer", 30)),
        "filament_diameter = " + diameters.mid(0, 2).join(','),
        "nozzle_diameter = " + nozzle + "," + nozzle,
        "raft_layers = " + QString::number(flag(p, "doRaft", true) ? static_cast<int>(number(p, "raftLayers", 2)) : 0),
        "support_material = " + QString::number(flag(p, "doSupport", true) ? 1 : 0),
        "extruder_offset = 0x0,0x0",
        "temperature = " + temperatures,
        "first_layer_temperature = 0,0",
        "bed_temperature = 0",
        "first_layer_bed_temperature = 0",
        "start_gcode = ",
        "end_gcode = ",
        "toolchange_gcode = ",
        "gcode_flavor = reprap",
        "use_relative_e_distances = 0",
        "gcode_comments = 0",
        // The rewrite switches the fan at the profile's layer; Slic3r's cooling would also
        // slow short layers down below the profile's speeds.
        "cooling = 0",
        "bed_shape = -500x-500,500x-500,500x500,-500x500",
    };
    // For 0 these lines are left out, so Slic3r keeps its default extruder for support and
    // interface.
    if (support > 0) {
        lines << "support_material_extruder = " + QString::number(support)
              << "support_material_interface_extruder = " + QString::number(support);
    }
    return lines.join('\n').toUtf8() + '\n';
}

QByteArray plateAmf(const PlateBundle& plate)
{
    QByteArray out;
    // Each triangle writes its own three vertices, tool 0's before tool 1's. Nine significant
    // digits keep each float's value through the text.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<amf unit=\"millimeter\">\n<object id=\"0\">\n<mesh>\n<vertices>\n";
    for (const auto& tool : plate.tools) {
        for (const PlateTriangle& t : tool) {
            for (const auto& c : t.corners) {
                out += "<vertex><coordinates><x>" + QByteArray::number(c[0], 'g', 9) + "</x><y>"
                    + QByteArray::number(c[1], 'g', 9) + "</y><z>" + QByteArray::number(c[2], 'g', 9)
                    + "</z></coordinates></vertex>\n";
            }
        }
    }
    out += "</vertices>\n";
    // The index runs on across both volumes in the same tool order as the vertices. An empty tool
    // adds no vertices and no volume, so the two stay aligned. With 2 triangles in tool 0 and 1 in
    // tool 1, tool 0 uses indices 0 to 5 and tool 1 uses 6, 7 and 8.
    qint64 index = 0;
    for (int tool = 0; tool < 2; ++tool) {
        if (plate.tools[tool].empty())
            continue;
        out += "<volume>\n<metadata type=\"slic3r.extruder\">" + QByteArray::number(tool + 1) + "</metadata>\n";
        for (std::size_t i = 0; i < plate.tools[tool].size(); ++i, index += 3) {
            out += "<triangle><v1>" + QByteArray::number(index) + "</v1><v2>" + QByteArray::number(index + 1)
                + "</v2><v3>" + QByteArray::number(index + 2) + "</v3></triangle>\n";
        }
        out += "</volume>\n";
    }
    out += "</mesh>\n</object>\n</amf>\n";
    return out;
}

RewriteSettings rewriteSettings(const QJsonObject& p)
{
    RewriteSettings s;
    // The profile's speed is per second and the rewrite wants per minute, so 90 gives 5400.
    s.travelFeed = number(p, "rapidMoveFeedRateXY", 90) * 60;
    s.fanCommand = flag(p, "doFanCommand", true);
    s.fanLayer = static_cast<int>(number(p, "fanLayer", 4));
    return s;
}
