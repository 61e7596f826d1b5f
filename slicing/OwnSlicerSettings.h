#pragma once

#include "SlicingSettings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <rapidjson/document.h>

// The own slicer's settings and how they become its effective profile: the logic that
// the settings dialog delegates to. GUI thread only.
class OwnSlicerSettings {
public:
    // extruderUsage: 0 all models on the left extruder, 1 all on the right (or none),
    // 2 both. Reads the current machine's two-extruder flag once (false without one).
    explicit OwnSlicerSettings(int extruderUsage = 1);

    void setDefaults();
    // Reads current and customProfileName from the settings store; mode follows the
    // stored resolution.
    void loadSettings();
    void saveSettings();
    // Parses the base profile that current and extruderUsage choose into baseProfile.
    // False, with baseProfile null and error set, when it is missing, unreadable or not
    // a JSON object.
    bool loadBaseProfile(QString* error = nullptr);
    // Writes the base profile with the settings applied as the effective profile in the
    // private temporary folder; returns its path, "" (error set) on failure.
    QString writeSlicerConfig(QString* error = nullptr);
    // Fills activeSlicerProfile (custom profile unchanged when mode is Custom), reads
    // the form through readSettingsFromUi when set, and stores the settings. False, with
    // nothing written and activeSlicerProfile null, when the profile is unusable.
    bool saveProfile(QString* error = nullptr);
    QStringList startSequence() const;
    QStringList endSequence() const;

    // Applies the settings to a profile document, only to members it has.
    static void applySettings(rapidjson::Document& profile, const SlicingSettings& settings,
                              bool haveStart, double startX, double startY);
    // extrusionProfiles.firstlayer.temperature; 0 when missing or not a number.
    static double firstLayerTemperatureOf(const rapidjson::Value& profile);

    int extruderUsage;
    QString customProfileName;
    bool isDual = false;
    int mode = 0;
    SlicingSettings current;
    SlicingSettings defaults;
    rapidjson::Document baseProfile;
    // The dialog's form reading (it also replaces pauseHeights); called where the form
    // is read during saveProfile.
    std::function<void()> readSettingsFromUi;
};
