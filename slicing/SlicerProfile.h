#pragma once

#include <QList>
#include <QString>
#include <rapidjson/document.h>

// Process-wide documents of the own slicer, GUI thread only, living until exit.

// The effective own-slicer profile of the last saveProfile; null (empty) before the
// first one and after a failed one.
rapidjson::Document& activeSlicerProfile();

// Z heights (mm) at which the G-code writer inserts a pause; ascending, duplicates kept.
QList<double>& pauseHeights();

// The pause field's text as heights: the entries between commas, trimmed, read with "." as
// the decimal point; entries that are no finite number are skipped; sorted ascending.
QList<double> parsePauseHeights(const QString& text);
// The heights in %g form with six significant digits, joined by "," without blanks.
QString formatPauseHeights(const QList<double>& heights);

// A stored custom profile name is used only when it names one folder below the
// profiles folder that the profile list shows: not empty, not beginning with "." (so
// neither "." nor ".."), no "/" or "\", and not one of the resolution names "Low",
// "Standard" or "High".
bool isValidCustomProfileName(const QString& name);

// The file names of the base profiles and of a custom profile's file.
QString baseProfileFileName(int resolution, int material);
QString customProfilePath(const QString& name);
inline constexpr const char kEffectiveProfileName[] = "vuviduvuri_new.config";
