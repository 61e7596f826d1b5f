// Own-slicer settings, base and custom profiles, the effective profile and the pause text.
#include "FileBytes.h"
#include "Folders.h"
#include "JsonRead.h"
#include "LocaleCheck.h"
#include "MachineConfigRegistry.h"
#include "NestedJson.h"
#include "OwnSlicerSettings.h"
#include "PrivateTemp.h"
#include "SlicerProfile.h"
#include "TempAppTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Builds an absolute path by plain concatenation, so `name` must be a bare file name with no
// leading separator.
QString fixture(const QString& name)
{
    return QStringLiteral(TOLVEX_SOURCE_DIR "/tests/slicing/fixtures/profiles/") + name;
}

// Relative path with a trailing slash, so file names are appended directly; it is joined both to
// the staged tree and to the built app directory.
const QString kConfigs = QStringLiteral("tools/slicer/zazirizaza/Configs/");

} // namespace

// Each case gives the raw text, the list the parser should return (sorted ascending, duplicates
// kept) and how that list formats back. Empty fields, words, nan and ±inf in any case are dropped.
// Formatting keeps about six significant digits, so 1.23456789 shows as 1.23457. "1,5" checks that
// the comma separates values rather than acting as a decimal mark.
TEST(PauseText, ParsesSortsAndSkipsWhatIsNoFiniteNumber)
{
    const struct {
        const char* text;
        QList<double> heights;
        const char* shown;
    } cases[] = {
        {"12.5, 3 ,,word,3", {3, 3, 12.5}, "3,3,12.5"},
        {"", {}, ""},
        {"nan,2", {2}, "2"},
        {"inf, -inf ,1", {1}, "1"},
        {"5,nan,1,NaN,0.5", {0.5, 1, 5}, "0.5,1,5"},
        {"-1, 0 ,0", {-1, 0, 0}, "-1,0,0"},
        {"1.23456789", {1.23456789}, "1.23457"},
        {"1,5", {1, 5}, "1,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QList<double> heights = parsePauseHeights(c.text);
        EXPECT_EQ(heights, c.heights);
        // The parsed list, not the input text, is formatted, so the third column checks the round
        // trip of cleaned values.
        EXPECT_EQ(formatPauseHeights(heights), c.shown);
    }
}

// "standard" passes while "Standard" fails, so the resolution-name check is case sensitive.
// Dot-only names, names with a leading dot and names holding either slash are rejected.
TEST(CustomProfileName, OnlyOneFolderNameThatIsNoResolution)
{
    for (const char* good : {"Mine", "my profile", "Low2", "standard", "a.b"})
        EXPECT_TRUE(isValidCustomProfileName(good)) << good;
    for (const char* bad : {"", ".", "..", ".hidden", "...", "a/b", "../x", "a\\b", "/abs", "Low", "Standard", "High"})
        EXPECT_FALSE(isValidCustomProfileName(bad)) << bad;
}

// The first argument picks the resolution (0 low, 1 standard, 2 high) and the second the material
// (0 ABS, 1 PLA). Material 2 always maps to the single file, whatever the resolution.
TEST(BaseProfileName, ByResolutionAndMaterial)
{
    EXPECT_EQ(baseProfileFileName(0, 0), "vuviduvuri-low-abs.config");
    EXPECT_EQ(baseProfileFileName(1, 1), "vuviduvuri-standard-pla.config");
    EXPECT_EQ(baseProfileFileName(2, 1), "vuviduvuri-high-pla.config");
    EXPECT_EQ(baseProfileFileName(0, 2), "vuviduvuri.config");
    EXPECT_EQ(baseProfileFileName(2, 2), "vuviduvuri.config");
}

class OwnSlicerProfiles : public ::testing::Test {
protected:
    // Every test starts from empty QSettings, a fresh registry, a private user-data directory and
    // a null active profile.
    void SetUp() override
    {
        // The stored settings are shared with other tests, so they are cleared before and after
        // each one to stop values leaking between them.
        QSettings().clear();
        MachineConfigRegistry::replaceInstanceForTesting();
        ASSERT_TRUE(userData.isValid());
        setUserDataDirPathForTesting(userData.path());
        // The active profile is a global document. It is reset here so that checks for IsNull or
        // for its members see only what this test produced.
        activeSlicerProfile().SetNull();
    }
    void TearDown() override
    {
        // The empty path drops the override from SetUp before `userData`'s directory is removed
        // with the fixture.
        setUserDataDirPathForTesting(QString());
        QSettings().clear();
    }
    void useMachine(const QString& type)
    {
        // The machine part must be staged before the type is selected; a null `current()` would
        // mean the type is unknown.
        ASSERT_TRUE(tree.copyPart("machine"));
        MachineConfigRegistry::instance()->setCurrentType(type);
        ASSERT_NE(MachineConfigRegistry::instance()->current(), nullptr);
    }
    void writeCustom(const QString& name, const QByteArray& bytes)
    {
        // `profilesDirPath()` is concatenated with the name, so it ends with a separator;
        // `customProfilePath(name)` is expected to lie inside this folder.
        QDir().mkpath(profilesDirPath() + name);
        QFile f(customProfilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file closes and flushes when `f` leaves scope, before the test reads it back.
        f.write(bytes);
    }
    // `usage` picks the extruders in use; the base-profile test reads 0 as left only, 1 as right
    // and 2 as both. Defaults are set first and stored values are loaded over them, so missing
    // keys keep their factory values.
    OwnSlicerSettings loaded(int usage = 1)
    {
        OwnSlicerSettings s(usage);
        s.setDefaults();
        s.loadSettings();
        return s;
    }

    // `tree` is the staged application tree that parts and base profiles are written into;
    // `userData` holds custom profiles.
    TempAppTree tree;
    QTemporaryDir userData;
};

TEST_F(OwnSlicerProfiles, FactoryValuesWhenNothingIsStored)
{
    OwnSlicerSettings s = loaded();
    const SlicingSettings& c = s.current;
    // Material 1 and resolution 1 are PLA and standard, matching the base file names.
    EXPECT_EQ(c.leftMaterial, 1);
    EXPECT_EQ(c.rightMaterial, 1);
    EXPECT_EQ(c.resolution, 1);
    EXPECT_EQ(c.raft, 3);
    EXPECT_EQ(c.support, 1);
    EXPECT_FALSE(c.purgeWall);
    EXPECT_DOUBLE_EQ(c.infillDensity, 0.2);
    EXPECT_DOUBLE_EQ(c.layerHeight, 0.2);
    EXPECT_EQ(c.numberOfShells, 2);
    EXPECT_EQ(c.extrudFeedrate, 60);
    EXPECT_EQ(c.travelFeedrate, 90);
    EXPECT_DOUBLE_EQ(c.filamentDiameterLeft, 1.75);
    EXPECT_DOUBLE_EQ(c.filamentDiameterRight, 1.75);
    EXPECT_EQ(c.extruderTempLeft, 210);
    EXPECT_EQ(c.extruderTempRight, 210);
    EXPECT_FALSE(c.autoLevel);
    EXPECT_TRUE(c.doFanCommand);
    EXPECT_EQ(c.fanLayer, 4);
    EXPECT_EQ(c.firstLayerTemperature, 0);
    EXPECT_TRUE(s.customProfileName.isEmpty());
    // `useMachine` was not called, so no machine type is set.
    EXPECT_FALSE(s.isDual); // no current machine type
}

TEST_F(OwnSlicerProfiles, FallbacksFollowStoredMaterialAndResolution)
{
    // Only materials and resolution are stored; temperatures come from the material (0 gives 240,
    // 1 gives 210, 2 gives 230). Infill and layer height come from the resolution (0 gives
    // 0.1/0.3, 1 gives 0.2/0.2, 2 gives 0.2/0.15). These agree with the shipped-profile table
    // below.
    const struct {
        int left, right, resolution;
        int tempLeft, tempRight;
        double infill, layer;
    } cases[] = {
        {0, 1, 0, 240, 210, 0.1, 0.3},
        {2, 0, 2, 230, 240, 0.2, 0.15},
        {1, 2, 1, 210, 230, 0.2, 0.2},
    };
    for (const auto& c : cases) {
        QSettings st;
        // Each case clears the store, so keys from the previous case cannot stand in for the
        // fallbacks.
        st.clear();
        st.setValue("leftMaterial", c.left);
        st.setValue("rightMaterial", c.right);
        st.setValue("resolution", c.resolution);
        // The values are synced before a new settings object reads them.
        st.sync();
        OwnSlicerSettings s = loaded();
        EXPECT_EQ(s.current.extruderTempLeft, c.tempLeft);
        EXPECT_EQ(s.current.extruderTempRight, c.tempRight);
        EXPECT_DOUBLE_EQ(s.current.infillDensity, c.infill);
        EXPECT_DOUBLE_EQ(s.current.layerHeight, c.layer);
    }
}

TEST_F(OwnSlicerProfiles, SettingsRoundTripAndTheNameCheckOnRead)
{
    // Non-default values are written, saved and then read back by a fresh object to check every
    // field survives.
    OwnSlicerSettings s = loaded();
    s.current.leftMaterial = 0;
    s.current.raft = 2;
    s.current.support = 3;
    s.current.purgeWall = true;
    s.current.infillDensity = 0.35;
    s.current.layerHeight = 0.25;
    s.current.numberOfShells = 5;
    s.current.filamentDiameterLeft = 2.85;
    s.current.extruderTempLeft = 245;
    s.current.autoLevel = true;
    s.current.fanLayer = 7;
    s.customProfileName = "Mine";
    s.saveSettings();
    OwnSlicerSettings back = loaded();
    EXPECT_EQ(back.current.leftMaterial, 0);
    EXPECT_EQ(back.current.raft, 2);
    EXPECT_EQ(back.current.support, 3);
    EXPECT_TRUE(back.current.purgeWall);
    EXPECT_DOUBLE_EQ(back.current.infillDensity, 0.35);
    EXPECT_DOUBLE_EQ(back.current.layerHeight, 0.25);
    EXPECT_EQ(back.current.numberOfShells, 5);
    EXPECT_DOUBLE_EQ(back.current.filamentDiameterLeft, 2.85);
    EXPECT_EQ(back.current.extruderTempLeft, 245);
    EXPECT_TRUE(back.current.autoLevel);
    EXPECT_EQ(back.current.fanLayer, 7);
    EXPECT_EQ(back.customProfileName, "Mine");

    // The custom name is stored under "userConfigFile". Stored names that traverse folders, match
    // a resolution or hold separators come back empty.
    for (const char* bad : {"../../etc", "Standard", "a/b", ".."}) {
        QSettings().setValue("userConfigFile", bad);
        EXPECT_TRUE(loaded().customProfileName.isEmpty()) << bad;
    }
    // A fractional stored shell count is truncated, not rounded: 3.9 reads as 3.
    QSettings().setValue("numberOfShells", 3.9);
    EXPECT_EQ(loaded().current.numberOfShells, 3);
}

TEST_F(OwnSlicerProfiles, EffectiveProfileByteForByte)
{
    // The byte-for-byte comparison below holds only when `expectedLocaleProblem` reports nothing,
    // so the test stops early otherwise.
    ASSERT_EQ(expectedLocaleProblem(), "");
    useMachine("Vorn Duo");
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri-standard-pla.config", readBytes(fixture("base-standard-pla.config"))));
    QSettings st;
    st.setValue("raft", 2);
    st.setValue("support", 3);
    st.setValue("purgeWall", true);
    st.setValue("extrudFeedrate", 55);
    st.setValue("travelFeedrate", 120);
    st.setValue("filamentDiameterLeft", 1.8);
    st.setValue("filamentDiameterRight", 1.7);
    st.setValue("fanLayer", 3);
    st.setValue("extruderTempLeft", 205);
    st.setValue("extruderTempRight", 215);
    st.setValue("infillDensity", 0.35);
    st.setValue("layerHeight", 0.25);
    st.sync();
    // Usage 2 (both extruders) on a two-extruder machine type makes the settings dual.
    OwnSlicerSettings s = loaded(2);
    EXPECT_TRUE(s.isDual);
    QString error;
    ASSERT_TRUE(s.saveProfile(&error)) << error.toStdString();
    // `saveProfile` writes the effective profile to the private temp folder under
    // `kEffectiveProfileName`.
    const QString path = privateTempFilePath(kEffectiveProfileName);
    const QByteArray expected = readBytes(fixture("effective-standard-pla.config"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readBytes(path).toStdString(), expected.toStdString());
    EXPECT_EQ(s.current.firstLayerTemperature, 217.5);
    // The in-memory active profile is checked alongside the written file. Its shell count is the
    // fallback 2, since none was stored.
    ASSERT_TRUE(activeSlicerProfile().IsObject());
    EXPECT_EQ(jsonInt32(activeSlicerProfile(), {"numberOfShells"}), 2);
    EXPECT_FALSE(activeSlicerProfile().HasMember("doMixedSupport"));
    EXPECT_EQ(jsonLookup(activeSlicerProfile(), {"extrusionProfiles", "infill"}), nullptr);
    // The settings were stored, keys that were missing with their fallbacks.
    EXPECT_EQ(QSettings().value("numberOfShells").toInt(), 2);
    // With a machine type set, start and end sequences exist; compare the test without a machine
    // type.
    EXPECT_FALSE(s.startSequence().isEmpty());
    EXPECT_FALSE(s.endSequence().isEmpty());
}

TEST_F(OwnSlicerProfiles, RaftAndSupportRules)
{
    // Columns: the raft/support choice, the expected do-switch, the mixed flag and the default
    // material. Choice 3 is the factory raft, which the tour shows as "Right Extruder", and it
    // maps to material 0.
    const struct {
        int choice;
        bool doIt;
        bool mixed;
        int material;
    } cases[] = {
        {0, false, true, 7},  // None: only the switch
        {1, true, true, 7},   // ColorMatched keeps the material
        {2, true, false, 1},  // left extruder is profile extruder 1
        {3, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        rapidjson::Document p;
        // Every member starts true or 7, so each case shows exactly which members the choice
        // rewrites.
        p.Parse(R"({"doRaft": true, "doMixedRaft": true, "defaultRaftMaterial": 7,
                    "doSupport": true, "doMixedSupport": true, "defaultSupportMaterial": 7})");
        SlicingSettings settings;
        settings.raft = c.choice;
        settings.support = c.choice;
        // `applySettings` is static and is called directly on a bare document, with its remaining
        // arguments held at false, 0 and 0.
        OwnSlicerSettings::applySettings(p, settings, false, 0, 0);
        // Raft and support follow the same rules. The member names are built from the prefix, such
        // as "doRaft" or "defaultSupportMaterial".
        for (const char* prefix : {"Raft", "Support"}) {
            const QByteArray name(prefix);
            EXPECT_EQ(jsonBool(p, {("do" + name).constData()}), c.doIt);
            EXPECT_EQ(jsonBool(p, {("doMixed" + name).constData()}), c.mixed);
            EXPECT_EQ(jsonInt32(p, {("default" + name + "Material").constData()}), c.material);
        }
    }
}

TEST_F(OwnSlicerProfiles, BaseProfileByExtruderInUse)
{
    // Left Other, right PLA: all-left uses the Other profile, right or both use PLA.
    QSettings st;
    st.setValue("leftMaterial", 2);
    st.setValue("rightMaterial", 1);
    st.setValue("resolution", 2);
    st.sync();
    // The base files hold only "profileName", which is enough for `loadBaseProfile` to succeed and
    // identify the file.
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri.config", R"({"profileName": "other"})"));
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri-high-pla.config", R"({"profileName": "high pla"})"));
    const struct {
        int usage;
        const char* profile;
    } cases[] = {{0, "other"}, {1, "high pla"}, {2, "high pla"}};
    for (const auto& c : cases) {
        OwnSlicerSettings s = loaded(c.usage);
        ASSERT_TRUE(s.loadBaseProfile());
        EXPECT_EQ(jsonString(s.baseProfile, {"profileName"}), c.profile);
    }
}

TEST_F(OwnSlicerProfiles, WithoutMachineTypeStartStaysAndTheMachineHasOneExtruder)
{
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri-standard-pla.config",
                               R"({"startX": 12.5, "startY": -3, "extrusionProfiles": {"firstlayer": {"temperature": "hot"}}})"));
    // Without `useMachine`, the settings are single-extruder. startX and startY pass through
    // unchanged, and a non-numeric first-layer temperature yields 0.
    OwnSlicerSettings s = loaded();
    EXPECT_FALSE(s.isDual);
    ASSERT_TRUE(s.saveProfile());
    EXPECT_EQ(jsonNumber(activeSlicerProfile(), {"startX"}), 12.5);
    EXPECT_EQ(jsonNumber(activeSlicerProfile(), {"startY"}), -3);
    EXPECT_EQ(s.current.firstLayerTemperature, 0); // not a number
    EXPECT_TRUE(s.startSequence().isEmpty());
}

TEST_F(OwnSlicerProfiles, CustomProfileGoesUnchanged)
{
    useMachine("Vorn Solo");
    const QByteArray custom = R"({"startX": 3, "startY": 4, "layerHeight": 0.1,
        "extrusionProfiles": {"firstlayer": {"temperature": 222}}})";
    writeCustom("Mine", custom);
    QSettings().setValue("userConfigFile", "Mine");
    OwnSlicerSettings s = loaded();
    // Mode 3 selects the custom profile named in "userConfigFile".
    s.mode = 3;
    bool formRead = false;
    // `saveProfile` must call this hook to pull the form values before building the profile.
    s.readSettingsFromUi = [&] { formRead = true; };
    ASSERT_TRUE(s.saveProfile());
    EXPECT_TRUE(formRead);
    rapidjson::Document expected;
    expected.Parse(custom.constData());
    // The active profile must equal the custom document exactly, so no settings are applied onto a
    // custom profile. Its first-layer temperature, 222, is still read out.
    EXPECT_TRUE(activeSlicerProfile() == expected);
    EXPECT_EQ(s.current.firstLayerTemperature, 222);
}

TEST_F(OwnSlicerProfiles, UnusableProfilesFailWritingNothing)
{
    // Resolution 1 has no standard PLA file at all, resolution 0 gets invalid JSON and resolution
    // 2 gets an array. "Deep" must be rejected, not overflow while parsing.
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri-low-pla.config", "{ not json"));
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri-high-pla.config", "[1, 2]"));
    writeCustom("Array", "[]");
    writeCustom("Deep", nestedJson(200000));
    const struct {
        const char* what;
        int resolution;
        int mode;
        const char* custom;
    } cases[] = {
        {"missing base", 1, 1, ""},
        {"base not JSON", 0, 0, ""},
        {"base not an object", 2, 2, ""},
        {"custom missing", 1, 3, "Gone"},
        {"custom not an object", 1, 3, "Array"},
        {"custom nested 200,000 deep", 1, 3, "Deep"},
        {"no custom chosen", 1, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case clears the store and removes any earlier output. It also plants a stale active
        // profile, so the checks prove that a failure writes no file, nulls the profile and saves
        // no settings.
        QSettings().clear();
        QSettings().setValue("resolution", c.resolution);
        QSettings().setValue("userConfigFile", c.custom);
        QFile::remove(privateTempFilePath(kEffectiveProfileName));
        activeSlicerProfile().Parse("{\"old\": 1}");
        OwnSlicerSettings s = loaded();
        s.mode = c.mode;
        // Set only in memory; its key must stay absent from QSettings after the failed save.
        s.current.fanLayer = 9;
        QString error;
        EXPECT_FALSE(s.saveProfile(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(activeSlicerProfile().IsNull());
        EXPECT_FALSE(QFileInfo::exists(privateTempFilePath(kEffectiveProfileName)));
        EXPECT_FALSE(QSettings().contains("fanLayer"));
    }
}

TEST_F(OwnSlicerProfiles, UnwritableEffectiveProfileGivesEmptyPath)
{
    ASSERT_TRUE(tree.writeFile(kConfigs + "vuviduvuri-standard-pla.config", "{}"));
    const QString target = privateTempFilePath(kEffectiveProfileName);
    QFile::remove(target);
    // A folder at the target path makes writing the file fail.
    ASSERT_TRUE(QDir().mkpath(target)); // a folder where the file should go
    OwnSlicerSettings s = loaded();
    QString error;
    // On failure `writeSlicerConfig` returns an empty path and fills the error.
    EXPECT_TRUE(s.writeSlicerConfig(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(s.saveProfile());
    EXPECT_TRUE(activeSlicerProfile().IsNull());
    // The folder is removed so that later tests can write the file there.
    QDir(target).removeRecursively();
}

TEST(ShippedProfiles, EveryProfileHoldsEveryMember)
{
    // The installed profiles are read from the built app directory, not from fixtures. In every
    // row the first-layer temperature is the extruder temperature plus 5.
    const QString dir = TempAppTree::builtAppDir() + kConfigs;
    const struct {
        const char* file;
        const char* name;
        double layer, infill;
        int temp, firstTemp;
    } profiles[] = {
        {"vuviduvuri-low-abs.config", "Low ABS", 0.3, 0.1, 240, 245},
        {"vuviduvuri-standard-abs.config", "Standard ABS", 0.2, 0.2, 240, 245},
        {"vuviduvuri-high-abs.config", "High ABS", 0.15, 0.2, 240, 245},
        {"vuviduvuri-low-pla.config", "Low PLA", 0.3, 0.1, 210, 215},
        {"vuviduvuri-standard-pla.config", "Standard PLA", 0.2, 0.2, 210, 215},
        {"vuviduvuri-high-pla.config", "High PLA", 0.15, 0.2, 210, 215},
        {"vuviduvuri.config", "Standard Other", 0.2, 0.2, 230, 235},
    };
    // Top-level members that every shipped profile must carry.
    const char* const members[] = {"startX", "startY", "doRaft", "doMixedRaft", "defaultRaftMaterial", "doSupport",
                                   "doMixedSupport", "defaultSupportMaterial", "doPurgeWall", "infillDensity",
                                   "layerHeight", "numberOfShells", "rapidMoveFeedRateXY", "extruderTemp0",
                                   "extruderTemp1", "doFanCommand", "fanLayer"};
    for (const auto& p : profiles) {
        SCOPED_TRACE(p.file);
        rapidjson::Document doc;
        ASSERT_TRUE(parseJsonFile(dir + p.file, doc));
        ASSERT_TRUE(doc.IsObject());
        for (const char* m : members)
            EXPECT_TRUE(doc.HasMember(m)) << m;
        EXPECT_NE(jsonLookup(doc, {"extrusionProfiles", "infill", "feedrate"}), nullptr);
        EXPECT_NE(jsonLookup(doc, {"extrusionProfiles", "insets", "feedrate"}), nullptr);
        EXPECT_EQ(jsonInt32(doc, {"extrusionProfiles", "firstlayer", "temperature"}), p.firstTemp);
        ASSERT_TRUE(doc["extruderProfiles"].IsArray());
        // Exactly two extruder profiles are expected, each with "feedDiameter".
        ASSERT_EQ(doc["extruderProfiles"].Size(), 2u);
        for (const auto& e : doc["extruderProfiles"].GetArray())
            EXPECT_TRUE(e.HasMember("feedDiameter"));
        EXPECT_EQ(jsonString(doc, {"profileName"}), p.name);
        // Exact double comparison: the parsed values must equal these literals exactly.
        EXPECT_EQ(jsonNumber(doc, {"layerHeight"}), p.layer);
        EXPECT_EQ(jsonNumber(doc, {"infillDensity"}), p.infill);
        EXPECT_EQ(jsonInt32(doc, {"extruderTemp0"}), p.temp);
        EXPECT_EQ(jsonInt32(doc, {"extruderTemp1"}), p.temp);
    }
}
