// Looking up machine types, the current type and Config.json.
#include "QtPrinters.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "MachineFixtures.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// collect fills this with every message while it is installed, whatever its type.
QStringList traces;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    traces << text;
}

// A minimal profile: the PID array, one X axis and, for dual, an empty B axis. profileWith(2,
// true), for example, gives "PID": [2] and adds , "B": {}.
QByteArray profileWith(int pid, bool dual)
{
    QByteArray json = R"({ "PID": [@PID@], "axes": { "X": { "steps_per_mm": 1 } @B@ } })";
    json.replace("@PID@", QByteArray::number(pid));
    json.replace("@B@", dual ? R"(, "B": {})" : "");
    return json;
}

} // namespace

// Each test has its own tree. fresh() replaces the singleton, so each call acts like a new program
// start that reads Config.json again.
class Registry : public ::testing::Test {
protected:
    MachineConfigRegistry* fresh()
    {
        MachineConfigRegistry::replaceInstanceForTesting();
        return MachineConfigRegistry::instance();
    }
    QString configJson() const { return tree.path() + "machine/Config.json"; }
    TempAppTree tree;
};

// With no Config.json there is no current type, and choosing one creates no file. An unknown name
// is accepted but leaves no current type, and a new start has none either.
TEST_F(Registry, WithoutConfigJsonTheChoiceLastsForThisRunOnly)
{
    ASSERT_TRUE(writeProfile(tree, "Alpha", profileWith(1, false)));
    auto* registry = fresh();
    ASSERT_NE(registry->configFor("Alpha"), nullptr);
    EXPECT_EQ(registry->current(), nullptr);
    EXPECT_TRUE(registry->setCurrentType("Alpha"));
    ASSERT_NE(registry->current(), nullptr);
    EXPECT_EQ(registry->current()->typeName(), "Alpha");
    EXPECT_FALSE(QFileInfo::exists(configJson()));
    EXPECT_TRUE(registry->setCurrentType("Gone")); // any name is taken
    EXPECT_EQ(registry->current(), nullptr);
    EXPECT_EQ(fresh()->current(), nullptr);
}

// The rewrite keeps the other members in their order and only replaces default_last_type. It uses
// four-space indentation and ends with a newline.
TEST_F(Registry, ATypeChangeRewritesConfigJsonKeepingOtherMembers)
{
    ASSERT_TRUE(writeProfile(tree, "Alpha", profileWith(1, false)));
    ASSERT_TRUE(writeProfile(tree, "G/Beta", profileWith(2, true)));
    ASSERT_TRUE(tree.writeFile("machine/Config.json", R"({"extra":[1,2.5],"default_last_type":"Alpha"})"));
    auto* registry = fresh();
    ASSERT_NE(registry->current(), nullptr);
    EXPECT_EQ(registry->current()->typeName(), "Alpha");
    // A profile in group folder G is found when asked for with its group.
    ASSERT_NE(registry->configFor("G", "Beta"), nullptr);
    registry->setCurrentType("Beta");
    EXPECT_EQ(readAll(configJson()).toStdString(),
              "{\n    \"extra\": [\n        1,\n        2.5\n    ],\n    \"default_last_type\": \"Beta\"\n}\n");
    // Remembered at the next start.
    auto* next = fresh();
    ASSERT_NE(next->configFor("G", "Beta"), nullptr);
    EXPECT_EQ(next->current(), next->configFor("Beta"));
}

TEST_F(Registry, ConfigJsonOddShapes)
{
    ASSERT_TRUE(writeProfile(tree, "Alpha", profileWith(1, false)));
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after; // empty: left untouched
    };
    const Case cases[] = {
        {"array root", "[\"Alpha\"]", ""},
        {"string root", "\"Alpha\"", ""},
        {"not JSON", "{\"default_last_type\": ", ""},
        {"nested 200,000 deep", R"({"default_last_type": "Alpha", "x":)" + nestedJson(200000) + "}", ""},
        {"no member", "{\"x\": true}", "{\n    \"x\": true,\n    \"default_last_type\": \"Alpha\"\n}\n"},
        {"member not a string", "{\"default_last_type\": 5}", "{\n    \"default_last_type\": \"Alpha\"\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tree.writeFile("machine/Config.json", c.before));
        // None of the starting files names a type through a readable string member, so each start
        // has no current type. The array, string, broken and too-deep files stay byte for byte,
        // while an object without a usable member gets one set.
        auto* registry = fresh();
        EXPECT_EQ(registry->current(), nullptr);
        registry->setCurrentType("Alpha");
        EXPECT_EQ(readAll(configJson()), c.after.isEmpty() ? c.before : c.after);
    }
}

// Two failed lookups log the path they tried twice, so a missing profile is not remembered. Once
// the file appears, the next lookup finds it.
TEST_F(Registry, MissingProfilesAreTriedAgainAndTypesCachedByName)
{
    ASSERT_TRUE(writeProfile(tree, "G/Beta", profileWith(2, true)));
    QDir().mkpath(tree.path() + "machine/Empty");
    auto* registry = fresh();
    traces.clear();
    QtMessageHandler previous = qInstallMessageHandler(collect);
    EXPECT_EQ(registry->configFor("Empty"), nullptr);
    EXPECT_EQ(registry->configFor("Empty"), nullptr);
    qInstallMessageHandler(previous);
    const QString attempt = "machine profile: " + tree.path() + "machine/Empty/Empty.json";
    EXPECT_EQ(traces.count(attempt), 2) << traces.join('\n').toStdString();
    ASSERT_TRUE(writeProfile(tree, "Empty", profileWith(3, false)));
    EXPECT_NE(registry->configFor("Empty"), nullptr); // not remembered as missing

    MachineConfig* beta = registry->configFor("G", "Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(registry->configFor("G", "Beta"), beta);
    // Once a type is loaded it is cached by its name, and the group given with it no longer
    // matters.
    EXPECT_EQ(registry->configFor("Other group", "Beta"), beta); // known by name alone
    EXPECT_EQ(registry->configFor("Beta"), beta);
    // An empty name, ".." and a name with a slash are all refused.
    EXPECT_EQ(registry->configFor(""), nullptr);
    EXPECT_EQ(registry->configFor(".."), nullptr);
    EXPECT_EQ(registry->configFor("G/Beta"), nullptr); // names are folder names
}

TEST_F(Registry, SelectByPid)
{
    ASSERT_TRUE(writeProfile(tree, "Single", profileWith(100, false)));
    ASSERT_TRUE(writeProfile(tree, "Twin", profileWith(100, true)));
    ASSERT_TRUE(writeProfile(tree, "alpha", profileWith(200, false)));
    ASSERT_TRUE(writeProfile(tree, "Zeta", profileWith(200, false)));
    ASSERT_TRUE(writeProfile(tree, "Unloaded", profileWith(300, false)));
    const QByteArray config = "{\n    \"default_last_type\": \"Single\"\n}\n";
    ASSERT_TRUE(tree.writeFile("machine/Config.json", config));
    auto* registry = fresh();
    for (const char* type : {"Single", "Twin", "alpha", "Zeta"})
        ASSERT_NE(registry->configFor(type), nullptr);

    // Only loaded types with this PID and extruder count take part. 2 picks the dual Twin and 1
    // picks Single, and Config.json is not rewritten.
    EXPECT_TRUE(registry->selectByPid(100, 2));
    EXPECT_EQ(registry->current()->typeName(), "Twin");
    EXPECT_TRUE(registry->selectByPid(100, 1));
    EXPECT_EQ(registry->current()->typeName(), "Single");
    EXPECT_EQ(readAll(configJson()), config);
    EXPECT_TRUE(registry->selectByPid(200, 1));
    // Both Zeta and alpha match here. 'Z' sorts before 'a' in this order, so Zeta is picked.
    EXPECT_EQ(registry->current()->typeName(), "Zeta"); // upper case sorts first

    registry->setCurrentType("Single");
    // A PID with no loaded match, a wrong extruder count, or a type that was never loaded each
    // return false. The current type and Config.json stay as they were.
    EXPECT_FALSE(registry->selectByPid(999, 1));
    EXPECT_FALSE(registry->selectByPid(200, 2));
    EXPECT_FALSE(registry->selectByPid(300, 1)); // only types already loaded take part
    EXPECT_EQ(registry->current()->typeName(), "Single");
    EXPECT_EQ(readAll(configJson()), config);
}
