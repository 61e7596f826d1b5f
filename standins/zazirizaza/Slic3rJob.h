#pragma once

#include "PlateBundle.h"

#include <QByteArray>
#include <QJsonObject>

// What the stand-in gives Slic3r: its ini from the own-slicer profile (members the
// profile lacks take the Standard PLA values) and the plate as one AMF object with a
// volume per tool (Slic3r extruder = tool + 1). The plate tells which tools print.
QByteArray slic3rIni(const QJsonObject& profile, const PlateBundle& plate);
QByteArray plateAmf(const PlateBundle& plate);

// Settings the G-code rewrite needs from the profile.
struct RewriteSettings {
    double travelFeed = 90 * 60; // mm/min
    bool fanCommand = true;
    int fanLayer = 4;
};
RewriteSettings rewriteSettings(const QJsonObject& profile);
