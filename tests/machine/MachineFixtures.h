/*
 * Test helpers that build machine profiles and write them where MachineConfig looks. taggedProfile
 * fills a JSON template: @B@ becomes a second-extruder axis or nothing, and @COMP@ becomes the raw
 * docompensate value. Each start and end block carries distinctive short lines, so tests can match
 * the built lines exactly. writeProfile stores the text under machine/<folder>/<type>.json in a
 * TempAppTree, and readAll returns a file's bytes.
 */
#pragma once

#include "QtPrinters.h"
#include "JsonRead.h"
#include "NestedJson.h"
#include "TempAppTree.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A profile whose every block is recognisable in the built lines. Placeholders of both
// tools appear in every heating line, so a placeholder a block does not fill shows.
inline QByteArray taggedProfile(bool dual, const char* docompensate = "true")
{
    // The leading comma joins the B axis onto the axes object after A. Its presence is what makes
    // a profile dual, and single profiles get an empty insert.
    QByteArray b = dual ? R"(, "B": { "max_feedrate": 1500, "steps_per_mm": 97.5, "motor_steps": 3100 })" : "";
    QByteArray text = R"({
  "VID": [9153], "PID": [777, 5],
  "axes": {
    "X": { "platform_length": 220, "max_feedrate": 18000, "home_feedrate": 2500, "steps_per_mm": 88.888, "endstop": 1 },
    "Y": { "platform_length": 150.5, "max_feedrate": 17000, "home_feedrate": 2400, "steps_per_mm": 88, "endstop": 1 },
    "Z": { "platform_length": 160, "max_feedrate": 1170, "home_feedrate": 1100, "steps_per_mm": 400, "endstop": 0 },
    "A": { "max_feedrate": 1600, "steps_per_mm": 96.275, "motor_steps": 3200 } @B@ },
  "find_axis_minimum_timeout": 25,
  "pause_to_cancel_interval": 12,
  "print_start_sequence": {
    "begin_print": { "ormak_begin": ["B1", "B2"] },
    "homing": { "ormak_homing": ["HOME"] },
    "compensate": { "docompensate": @COMP@, "axisz": ["AZ1", "AZ2"] },
    "start_position": { "ormak_start_position": ["G1 X#START_X Y#START_Y Z#START_Z", "again #START_X#START_X"],
                        "start_x": -100, "start_y": 75.25, "start_z": 10 },
    "heat_tools": { "heat_0": ["H0 #TOOL_0_TEMP #TOOL_1_TEMP"], "heat_1": ["H1 #TOOL_0_TEMP #TOOL_1_TEMP"],
                    "dualstrusion": ["HD #TOOL_0_TEMP #TOOL_1_TEMP"] },
    "end_start_sequence": { "ormak_end_start_sequence": ["ES"] }
  },
  "print_end_sequence": {
    "end_position": { "ormak_end_position": ["EP"] },
    "cool_tools": { "cool_0": ["C0"], "cool_1": ["C1"], "dualstrusion": ["CD"] },
    "end_print": { "ormak_end": ["EE"] }
  }
})";
    text.replace("@B@", b);
    // The value goes in as raw JSON text. "true" becomes a boolean, "1" a number, and "\"true\"" a
    // string.
    text.replace("@COMP@", docompensate);
    return text;
}

// Writes machine/<folder>/<type>.json, type being the last element of folder.
inline bool writeProfile(TempAppTree& tree, const QString& folder, const QByteArray& json)
{
    // The last '/'-separated element: "G/Beta" gives "Beta", and "Alpha" stays "Alpha".
    const QString type = folder.section('/', -1);
    return tree.writeFile("machine/" + folder + "/" + type + ".json", json);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which looks the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
