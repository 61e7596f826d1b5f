#pragma once

#include <QString>

class MachineConfig;

// The machine codes of the gpx step and the gpx built-in machine ids that stand for
// them: gpx 2.6.8 knows neither word, and with a full gpx.ini its ids "zd" and "z"
// differ only in the build name.
struct GpxMachineCode {
    const char* code;
    const char* gpxId;
};
inline constexpr GpxMachineCode kGpxMachineCodes[] = {
    {"kv17d", "zd"},
    {"kv18d", "z"},
};

// kv17d for a type whose name lacks "17", kv18d otherwise (also without a type).
QString gpxMachineCodeFor(const MachineConfig* machine);
// The gpx id of a machine code; "" for an unknown code.
QString gpxMachineIdFor(const QString& code);
