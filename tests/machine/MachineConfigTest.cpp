// Loading a machine profile and building its start and end lines.
#include "QtPrinters.h"
#include "MachineConfig.h"
#include "MachineFixtures.h"
#include "SlicingSettings.h"
#include "LocaleCheck.h"

#include <gtest/gtest.h>

namespace {

// Plain int copies of the enum choices, because settingsWith takes raft and support as ints and
// the case tables below mix them with usage numbers.
constexpr int None = static_cast<int>(RaftSupportChoice::None);
constexpr int Matched = static_cast<int>(RaftSupportChoice::ColorMatched);
constexpr int Left = static_cast<int>(RaftSupportChoice::LeftExtruder);
constexpr int Right = static_cast<int>(RaftSupportChoice::RightExtruder);

// Each temperature is distinct (left 200, right 220, first layer 215.5), so a filled placeholder
// shows which value filled it. For example, "HD 220 200" means tool 0 got the right temperature
// and tool 1 got the left one.
SlicingSettings settingsWith(int raft, int support, bool autoLevel = false)
{
    SlicingSettings s;
    s.raft = raft;
    s.support = support;
    s.autoLevel = autoLevel;
    s.extruderTempLeft = 200;
    s.extruderTempRight = 220;
    s.firstLayerTemperature = 215.5;
    return s;
}

} // namespace

TEST(Locale, DeDeRunsReallyUseADecimalComma)
{
    // The expected lines below write 215.5 and 75.25 with a dot. This case fails whenever the
    // locale check reports anything, so those expectations are known to hold under a decimal-comma
    // locale.
    EXPECT_EQ(expectedLocaleProblem(), "");
}

TEST(MachineConfigLoading, PlainAndGroupLayouts)
{
    // "Alpha" uses the plain layout, machine/Alpha/Alpha.json. "G/Beta" uses the group layout,
    // machine/G/Beta/Beta.json, which writeProfile derives from the last path element.
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "Alpha", taggedProfile(false)));
    ASSERT_TRUE(writeProfile(tree, "G/Beta", taggedProfile(true)));

    // With one argument, the group and the type name are the same string.
    MachineConfig alpha("Alpha");
    EXPECT_TRUE(alpha.isLoaded());
    EXPECT_EQ(alpha.group(), "Alpha");
    EXPECT_EQ(alpha.typeName(), "Alpha");
    EXPECT_EQ(alpha.profilePath(), tree.path() + "machine/Alpha/Alpha.json");
    EXPECT_EQ(alpha.platformImage(), tree.path() + "machine/Alpha/Alpha_platform.png");
    EXPECT_FALSE(alpha.isDual()); // no "B" axis

    MachineConfig beta("G", "Beta");
    EXPECT_TRUE(beta.isLoaded());
    EXPECT_EQ(beta.group(), "G");
    EXPECT_EQ(beta.typeName(), "Beta");
    EXPECT_EQ(beta.profilePath(), tree.path() + "machine/G/Beta/Beta.json");
    EXPECT_TRUE(beta.isDual());
    EXPECT_EQ(beta.pid(), 777); // the first of [777, 5]
    // These values come straight from taggedProfile: the platform sizes from the axes'
    // platform_length, and the start values from start_position.
    EXPECT_EQ(beta.pauseToCancelInterval(), 12);
    EXPECT_EQ(beta.platformX(), 220);
    EXPECT_EQ(beta.platformY(), 150.5);
    EXPECT_EQ(beta.platformZ(), 160);
    EXPECT_EQ(beta.startX(), -100);
    EXPECT_EQ(beta.startY(), 75.25);
    EXPECT_TRUE(beta.doCompensate());
    EXPECT_DOUBLE_EQ(beta.stepsPerMmX(), 88.888);
    // sameType is true for the same config, and false for another type or for nullptr.
    EXPECT_TRUE(beta.sameType(&beta));
    EXPECT_FALSE(beta.sameType(&alpha));
    EXPECT_FALSE(beta.sameType(nullptr));

    // No profile file exists, so the config is not loaded and its numeric getters read 0.
    MachineConfig missing("G", "Nothing");
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.platformX(), 0);
}

TEST(MachineConfigLoading, AbsentInvalidAndMistypedMembersReadAsAbsent)
{
    struct Case {
        const char* name;
        QByteArray json;
    };
    // Each profile either fails to parse, is not an object, or holds members of the wrong type.
    // Every member must read as absent, while isLoaded stays true. The last value is about
    // 1.8e312, past the largest double (about 1.8e308). The two nesting cases go one level past
    // kMaxJsonDepth and far past it.
    const Case cases[] = {
        {"empty object", "{}"},
        {"not JSON", "{ \"axes\": { \"X\": "},
        {"not an object", "[1, 2, 3]"},
        {"mistyped", R"({ "axes": 5, "PID": "x", "pause_to_cancel_interval": "ten",
            "print_start_sequence": { "compensate": { "docompensate": "true" },
                "start_position": { "start_x": "1", "ormak_start_position": "G1" },
                "begin_print": { "ormak_begin": [1, null, {}] } } })"},
        {"PID entries mistyped", R"({ "PID": ["x", 5], "axes": { "B": 7, "X": { "platform_length": true } } })"},
        {"empty PID", R"({ "PID": [] })"},
        {"nested too deep", nestedJson(kMaxJsonDepth + 1)},
        {"nested 200,000 deep", nestedJson(200000)},
        {"number beyond a double", R"({ "axes": { "X": { "platform_length": 1844674407370.5e300 } } })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppTree tree;
        ASSERT_TRUE(writeProfile(tree, "Odd", c.json));
        MachineConfig config("Odd");
        EXPECT_TRUE(config.isLoaded()); // the file exists
        EXPECT_EQ(config.pid(), 0);
        EXPECT_FALSE(config.isDual());
        EXPECT_FALSE(config.doCompensate());
        EXPECT_EQ(config.pauseToCancelInterval(), 0);
        EXPECT_EQ(config.platformX(), 0);
        EXPECT_EQ(config.startX(), 0);
        EXPECT_EQ(config.stepsPerMmX(), 0);
        // autoLevel is true and usage is 2, so compensation and the two-tool heating block would
        // both be chosen if their members were present.
        SlicingSettings s = settingsWith(None, None, true);
        // Only the start position survives, with every value 0 and no lines at all.
        EXPECT_TRUE(config.startGCodeLines(&s, 2).isEmpty());
        // No end-sequence member survives either, so there are no end lines at all.
        EXPECT_TRUE(config.endGCodeLines(&s, 2).isEmpty());
        config.setStepsPerMmX(5); // nothing to change
        EXPECT_EQ(config.stepsPerMmX(), 0);
    }
}

// The cases expect true exactly when "17" never appears as two adjacent characters. "x7-1" and
// "a1b7" hold both digits apart, and "170" holds them together. One tree serves all cases because
// each name gets its own folder.
TEST(MachineConfigLoading, NameLacks17)
{
    TempAppTree tree;
    const std::pair<const char*, bool> cases[] = {
        {"x7-1", true}, {"Vorn Duo 17", false}, {"Vorn Duo", true}, {"a1b7", true}, {"170", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(writeProfile(tree, c.first, "{}"));
        EXPECT_EQ(MachineConfig(c.first).nameLacks17(), c.second) << c.first;
    }
}

// Usage 1 heats only tool 0, the right extruder, with the first-layer temperature, unless a raft
// or support uses the left extruder. Usage 0 does the mirror image. Usage 2 always heats both. Any
// other usage gets no heating or cooling block, and Matched counts like None.
TEST(MachineConfigLines, HeatingAndCoolingBlockByUsageRaftAndSupport)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "Duo", taggedProfile(true)));
    MachineConfig config("Duo");
    // In this single-tool block only the active tool's placeholder is filled, with 215.5; the
    // other placeholder stays as written.
    const QString heat0 = "H0 215.5 #TOOL_1_TEMP";
    const QString heat1 = "H1 #TOOL_0_TEMP 215.5";
    const QString both = "HD 220 200"; // tool 0 is the right extruder
    struct Case {
        int usage, raft, support;
        QString heat, cool;
    };
    // Example: usage 1 with a Left raft needs both extruders, so the expected heating line is "HD
    // 220 200" and the expected cooling line is "CD".
    const Case cases[] = {
        {1, None, None, heat0, "C0"},
        {1, Right, Matched, heat0, "C0"},
        {1, Matched, Matched, heat0, "C0"},
        {1, Left, None, both, "CD"},
        {1, None, Left, both, "CD"},
        {0, None, None, heat1, "C1"},
        {0, Matched, None, heat1, "C1"},
        {0, Left, Left, heat1, "C1"},
        {0, None, Right, both, "CD"},
        {0, Right, Matched, both, "CD"},
        {2, None, None, both, "CD"},
        {2, Left, Right, both, "CD"},
        {7, None, None, "", ""},
        {7, Left, Right, "", ""},
        {-1, None, None, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "usage " << c.usage << " raft " << c.raft << " support " << c.support);
        const SlicingSettings s = settingsWith(c.raft, c.support);
        // Begin, homing, then the start position with -100, 75.25 and 10. "again -100-100" shows a
        // placeholder is replaced at every occurrence in a line. There is no AZ line because
        // autoLevel defaults to false here.
        QStringList start = {"B1", "B2", "HOME", "G1 X-100 Y75.25 Z10", "again -100-100"};
        if (!c.heat.isEmpty())
            start << c.heat;
        start << "ES";
        EXPECT_EQ(config.startGCodeLines(&s, c.usage), start);
        // End position, then the optional cooling block, then the end-print lines.
        QStringList end = {"EP"};
        if (!c.cool.isEmpty())
            end << c.cool;
        end << "EE";
        EXPECT_EQ(config.endGCodeLines(&s, c.usage), end);
    }
}

// The axisz lines need both autoLevel and a JSON boolean true. The number 1 is not a boolean, so
// it counts as absent.
TEST(MachineConfigLines, CompensationNeedsAutoLevelAndDocompensate)
{
    struct Case {
        const char* docompensate;
        bool autoLevel;
        bool expectAxisZ;
    };
    // Each case writes a fresh tree, because taggedProfile pastes docompensate into the JSON as
    // raw text.
    const Case cases[] = {
        {"true", true, true}, {"true", false, false}, {"false", true, false}, {"1", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.docompensate << " autoLevel " << c.autoLevel);
        TempAppTree tree;
        ASSERT_TRUE(writeProfile(tree, "Duo", taggedProfile(true, c.docompensate)));
        MachineConfig config("Duo");
        const SlicingSettings s = settingsWith(None, None, c.autoLevel);
        const QStringList lines = config.startGCodeLines(&s, 1);
        EXPECT_EQ(lines.contains("AZ1"), c.expectAxisZ);
        if (c.expectAxisZ) {
            EXPECT_EQ(lines.indexOf("AZ1"), 3); // after homing, before the start position
            EXPECT_EQ(lines.indexOf("AZ2"), 4);
        }
    }
}

// Coordinates and temperatures are formatted with six significant digits, in %g style. For
// example, 123456789 becomes 1.23457e+08 and 1e-06 stays 1e-06. Only the blocks present in the
// profile appear.
TEST(MachineConfigLines, NumbersInG)
{
    TempAppTree tree;
    QByteArray json = R"({ "print_start_sequence": { "start_position": {
        "ormak_start_position": ["X#START_X Y#START_Y Z#START_Z"], "start_x": 1e-06, "start_y": 123456789,
        "start_z": 0.5 },
        "heat_tools": { "heat_0": ["M104 S#TOOL_0_TEMP"] } } })";
    ASSERT_TRUE(writeProfile(tree, "Solo", json));
    MachineConfig config("Solo");
    SlicingSettings s;
    s.firstLayerTemperature = 212.25;
    // The profile has no B axis and usage is 1, so heat_0 is the block chosen, filled with the
    // first-layer temperature.
    EXPECT_EQ(config.startGCodeLines(&s, 1), (QStringList{"X1e-06 Y1.23457e+08 Z0.5", "M104 S212.25"}));
    // With no settings, every temperature placeholder reads 0.
    EXPECT_EQ(config.startGCodeLines(nullptr, 1), (QStringList{"X1e-06 Y1.23457e+08 Z0.5", "M104 S0"}));
}
