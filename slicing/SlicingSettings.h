#pragma once

// The user's choices for the own slicer. Extruder numbering: the user interface says
// left and right; in the profile and in G-code tool 0 is the right extruder and tool 1
// the left one, and a one-extruder machine prints with tool 0.

// Stored and compared as plain integers: each value is the row of its list in the
// settings dialog.
enum class SlicingResolution : int { Low = 0, Standard = 1, High = 2, Custom = 3 };
enum class FilamentMaterial : int { ABS = 0, PLA = 1, Other = 2 };
enum class RaftSupportChoice : int { None = 0, ColorMatched = 1, LeftExtruder = 2, RightExtruder = 3 };

// Copied by value. A default-constructed record is all zero, the state before the
// stored settings are read.
struct SlicingSettings {
    int leftMaterial = 0;          // FilamentMaterial
    int rightMaterial = 0;         // FilamentMaterial
    int resolution = 0;            // SlicingResolution
    int raft = 0;                  // RaftSupportChoice
    int support = 0;               // RaftSupportChoice
    bool purgeWall = false;
    double infillDensity = 0;      // fraction, 0 to 1
    double layerHeight = 0;        // mm
    int numberOfShells = 0;
    int extrudFeedrate = 0;        // mm/s, infill and insets
    int travelFeedrate = 0;        // mm/s
    double filamentDiameterLeft = 0;  // mm
    double filamentDiameterRight = 0; // mm
    int extruderTempLeft = 0;      // degrees Celsius
    int extruderTempRight = 0;     // degrees Celsius
    bool autoLevel = false;        // add the machine's compensation lines
    bool doFanCommand = false;
    int fanLayer = 0;
    double firstLayerTemperature = 0; // of the profile in use; never stored
};
