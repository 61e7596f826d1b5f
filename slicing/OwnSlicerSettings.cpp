/*
 * Keeps the user's slicing choices in QSettings and turns them into the JSON profile the own
 * slicer reads. loadSettings fills current from stored values and falls back to the defaults
 * member that setDefaults fills. saveProfile either loads the chosen custom profile unchanged,
 * when mode is 3, or writes an effective profile. That profile is the base profile for the
 * resolution and material, overwritten with current, written to a private temporary file and read
 * back. Either way the result replaces activeSlicerProfile. Start and end G-code come from the
 * current machine.
 */
#include "OwnSlicerSettings.h"

#include "Folders.h"
#include "JsonRead.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "PrettyJsonWriter.h"
#include "PrivateTemp.h"
#include "SettingsStore.h"
#include "SlicerProfile.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>
#include <cmath>

namespace {

MachineConfig* currentMachine()
{
    return MachineConfigRegistry::instance()->current();
}

bool loadProfileObject(const QString& path, rapidjson::Document& doc, QString* error)
{
    QString why;
    // On any failure the document is set to null, so callers never get a partly read profile.
    if (!parseJsonFile(path, doc, &why) || !doc.IsObject()) {
        if (error)
            *error = why.isEmpty()
                ? QCoreApplication::translate("OwnSlicerSettings", "%1 is not a profile (no JSON object)").arg(path)
                : QCoreApplication::translate("OwnSlicerSettings", "profile unusable: %1").arg(why);
        doc.SetNull();
        return false;
    }
    return true;
}

// This returns null for a non-object or a missing name, so the setters below skip absent keys and
// never add keys to a profile.
rapidjson::Value* member(rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// The path walks nested objects: for {"extrusionProfiles", "infill", "feedrate"} it returns null
// at the first level that is missing.
rapidjson::Value* path(rapidjson::Value& root, std::initializer_list<const char*> names)
{
    rapidjson::Value* value = &root;
    for (const char* name : names) {
        value = member(*value, name);
        if (!value)
            return nullptr;
    }
    return value;
}

void setDouble(rapidjson::Value* v, double d)
{
    if (v)
        v->SetDouble(d);
}
void setInt(rapidjson::Value* v, int i)
{
    if (v)
        v->SetInt(i);
}
void setBool(rapidjson::Value* v, bool b)
{
    if (v)
        v->SetBool(b);
}

// Raft and support share one rule: None switches off; ColorMatched mixes; an extruder
// choice names the material by profile numbering (left 1, right 0).
void applyChoice(rapidjson::Value& profile, int choice, const char* doName, const char* mixedName,
                 const char* materialName)
{
    // Choice 0 only turns the feature off. Choice 1 turns on mixing and leaves the material alone.
    // Choice 2 sets material 1 and choice 3 sets material 0, both without mixing.
    setBool(member(profile, doName), choice > 0);
    if (choice == 1) {
        setBool(member(profile, mixedName), true);
    } else if (choice == 2 || choice == 3) {
        setBool(member(profile, mixedName), false);
        setInt(member(profile, materialName), choice == 2 ? 1 : 0);
    }
}

int temperatureFor(int material)
{
    // 0 gives 240, 1 gives 210, and any other value gives 230.
    return material == 0 ? 240 : material == 1 ? 210 : 230;
}

} // namespace

OwnSlicerSettings::OwnSlicerSettings(int usage)
    : extruderUsage(usage)
{
    // Without a current machine, isDual keeps its initial value.
    if (MachineConfig* machine = currentMachine())
        isDual = machine->isDual();
}

void OwnSlicerSettings::setDefaults()
{
    SlicingSettings d;
    d.leftMaterial = 1;
    d.rightMaterial = 1;
    d.resolution = 1;
    d.raft = 3;
    d.support = 1;
    d.purgeWall = false;
    d.infillDensity = 0.2;
    d.layerHeight = 0.2;
    d.numberOfShells = 2;
    d.extrudFeedrate = 60;
    d.travelFeedrate = 90;
    d.filamentDiameterLeft = 1.75;
    d.filamentDiameterRight = 1.75;
    d.extruderTempLeft = 210;
    d.extruderTempRight = 210;
    d.autoLevel = false;
    d.doFanCommand = true;
    d.fanLayer = 4;
    d.firstLayerTemperature = 0;
    defaults = d;
}

void OwnSlicerSettings::loadSettings()
{
    QSettings s;
    SlicingSettings& c = current;
    c.leftMaterial = s.value("leftMaterial", defaults.leftMaterial).toInt();
    c.rightMaterial = s.value("rightMaterial", defaults.rightMaterial).toInt();
    c.resolution = s.value("resolution", defaults.resolution).toInt();
    c.raft = s.value("raft", defaults.raft).toInt();
    c.support = s.value("support", defaults.support).toInt();
    c.purgeWall = s.value("purgeWall", defaults.purgeWall).toBool();
    c.extrudFeedrate = s.value("extrudFeedrate", defaults.extrudFeedrate).toInt();
    c.travelFeedrate = s.value("travelFeedrate", defaults.travelFeedrate).toInt();
    c.filamentDiameterLeft = s.value("filamentDiameterLeft", defaults.filamentDiameterLeft).toDouble();
    c.filamentDiameterRight = s.value("filamentDiameterRight", defaults.filamentDiameterRight).toDouble();
    c.doFanCommand = s.value("doFanCommand", defaults.doFanCommand).toBool();
    c.fanLayer = s.value("fanLayer", defaults.fanLayer).toInt();
    // When nothing is stored, the temperature comes from the material read just above, not from
    // defaults: a leftMaterial of 0 gives 240.
    c.extruderTempLeft = s.value("extruderTempLeft", temperatureFor(c.leftMaterial)).toInt();
    c.extruderTempRight = s.value("extruderTempRight", temperatureFor(c.rightMaterial)).toInt();
    // When nothing is stored, these follow the resolution: 0 gives 0.1 infill and 0.3 layers, 2
    // gives 0.2 and 0.15, and any other value gives 0.2 and 0.2.
    c.infillDensity = s.value("infillDensity", c.resolution == 0 ? 0.1 : 0.2).toDouble();
    c.layerHeight = s.value("layerHeight", c.resolution == 0 ? 0.3 : c.resolution == 2 ? 0.15 : 0.2).toDouble();
    const double shells = s.value("numberOfShells", 2).toDouble();
    // A stored value that is not finite or is huge becomes 0, so the cast cannot overflow; 2.7
    // becomes 2.
    c.numberOfShells = std::isfinite(shells) && std::fabs(shells) < 1e9 ? static_cast<int>(shells) : 0;
    c.autoLevel = s.value("autoLevel", defaults.autoLevel).toBool();
    const QString name = s.value("userConfigFile", QString()).toString();
    // A stored name that fails the check is dropped, which leaves no custom profile chosen.
    customProfileName = isValidCustomProfileName(name) ? name : QString();
    // A resolution of 3 selects the custom profile in saveProfile.
    mode = c.resolution;
}

void OwnSlicerSettings::saveSettings()
{
    QSettings s;
    const SlicingSettings& c = current;
    s.setValue("leftMaterial", c.leftMaterial);
    s.setValue("rightMaterial", c.rightMaterial);
    s.setValue("resolution", c.resolution);
    s.setValue("raft", c.raft);
    s.setValue("support", c.support);
    s.setValue("purgeWall", c.purgeWall);
    s.setValue("extrudFeedrate", c.extrudFeedrate);
    s.setValue("travelFeedrate", c.travelFeedrate);
    s.setValue("filamentDiameterLeft", c.filamentDiameterLeft);
    s.setValue("filamentDiameterRight", c.filamentDiameterRight);
    s.setValue("doFanCommand", c.doFanCommand);
    s.setValue("fanLayer", c.fanLayer);
    s.setValue("extruderTempLeft", c.extruderTempLeft);
    s.setValue("extruderTempRight", c.extruderTempRight);
    s.setValue("infillDensity", c.infillDensity);
    s.setValue("layerHeight", c.layerHeight);
    s.setValue("numberOfShells", c.numberOfShells);
    s.setValue("autoLevel", c.autoLevel);
    s.setValue("userConfigFile", customProfileName);
    SettingsStore::sync(s);
}

bool OwnSlicerSettings::loadBaseProfile(QString* error)
{
    // An extruderUsage of 0 takes the left material; any other value takes the right.
    const int material = extruderUsage == 0 ? current.leftMaterial : current.rightMaterial;
    const QString file = slicerConfigDirPath() + baseProfileFileName(current.resolution, material);
    return loadProfileObject(file, baseProfile, error);
}

void OwnSlicerSettings::applySettings(rapidjson::Document& p, const SlicingSettings& c, bool haveStart,
                                      double startX, double startY)
{
    if (haveStart) {
        setDouble(member(p, "startX"), startX);
        setDouble(member(p, "startY"), startY);
    }
    applyChoice(p, c.raft, "doRaft", "doMixedRaft", "defaultRaftMaterial");
    applyChoice(p, c.support, "doSupport", "doMixedSupport", "defaultSupportMaterial");
    setBool(member(p, "doPurgeWall"), c.purgeWall);
    setDouble(member(p, "infillDensity"), c.infillDensity);
    setDouble(member(p, "layerHeight"), c.layerHeight);
    setInt(member(p, "numberOfShells"), c.numberOfShells);
    setInt(member(p, "rapidMoveFeedRateXY"), c.travelFeedrate);
    setInt(path(p, {"extrusionProfiles", "infill", "feedrate"}), c.extrudFeedrate);
    setInt(path(p, {"extrusionProfiles", "insets", "feedrate"}), c.extrudFeedrate);
    if (rapidjson::Value* extruders = member(p, "extruderProfiles"); extruders && extruders->IsArray()) {
        // The profile numbers the extruders right first, matching extruderTemp0 for right and
        // extruderTemp1 for left below.
        const double diameters[2] = {c.filamentDiameterRight, c.filamentDiameterLeft};
        // At most two entries are set, and fewer when the array is shorter.
        for (rapidjson::SizeType i = 0; i < 2 && i < extruders->Size(); ++i)
            setDouble(member((*extruders)[i], "feedDiameter"), diameters[i]);
    }
    setInt(member(p, "extruderTemp0"), c.extruderTempRight);
    setInt(member(p, "extruderTemp1"), c.extruderTempLeft);
    setBool(member(p, "doFanCommand"), c.doFanCommand);
    setInt(member(p, "fanLayer"), c.fanLayer);
}

double OwnSlicerSettings::firstLayerTemperatureOf(const rapidjson::Value& profile)
{
    return jsonNumber(profile, {"extrusionProfiles", "firstlayer", "temperature"});
}

QString OwnSlicerSettings::writeSlicerConfig(QString* error)
{
    if (!loadBaseProfile(error))
        return QString();
    MachineConfig* machine = currentMachine();
    applySettings(baseProfile, current, machine != nullptr, machine ? machine->startX() : 0,
                  machine ? machine->startY() : 0);
    // The temperature is read from the profile after the settings were applied.
    current.firstLayerTemperature = firstLayerTemperatureOf(baseProfile);
    const QString target = privateTempFilePath(kEffectiveProfileName, error);
    if (target.isEmpty())
        return QString();
    if (!writePrettyJsonFile(target, baseProfile, error))
        return QString();
    return target;
}

bool OwnSlicerSettings::saveProfile(QString* error)
{
    rapidjson::Document& active = activeSlicerProfile();
    // Cleared first, so after any failure the active profile is null.
    active.SetNull();
    if (mode == 3) {
        if (customProfileName.isEmpty()) {
            if (error)
                *error = QCoreApplication::translate("OwnSlicerSettings", "no custom profile is chosen");
            return false;
        }
        rapidjson::Document custom;
        if (!loadProfileObject(customProfilePath(customProfileName), custom, error))
            return false;
        current.firstLayerTemperature = firstLayerTemperatureOf(custom);
        // The UI callback is optional; in custom mode it runs only after the custom profile has
        // loaded.
        if (readSettingsFromUi)
            readSettingsFromUi();
        saveSettings();
        active.Swap(custom);
        return true;
    }
    if (readSettingsFromUi)
        readSettingsFromUi();
    // The profile is checked before anything is stored, so a failure writes nothing.
    if (!loadBaseProfile(error))
        return false;
    saveSettings();
    // writeSlicerConfig loads the base profile again, so the settings are applied to the file's
    // values and not to those of an earlier run.
    const QString written = writeSlicerConfig(error);
    if (written.isEmpty())
        return false;
    rapidjson::Document effective;
    // Reading the file back makes the active profile exactly what the slicer will be given.
    if (!loadProfileObject(written, effective, error))
        return false;
    active.Swap(effective);
    return true;
}

QStringList OwnSlicerSettings::startSequence() const
{
    MachineConfig* machine = currentMachine();
    // Without a current machine the sequence is empty.
    return machine ? machine->startGCodeLines(&current, extruderUsage) : QStringList();
}

QStringList OwnSlicerSettings::endSequence() const
{
    MachineConfig* machine = currentMachine();
    return machine ? machine->endGCodeLines(&current, extruderUsage) : QStringList();
}
