// The machine types installed with the application.
#include "QtPrinters.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "PrettyJsonWriter.h"
#include "JsonRead.h"
#include "TempAppTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

// The values expected of one installed type, compared field by field against what its loaded
// config reports.
struct ShippedType {
    const char* group;
    const char* type;
    int pid;
    bool dual;
    bool lacks17;
    bool compensate;
    int interval;
    double x, y, z;
};

const ShippedType shippedTypes[] = {
    {"Vorn Solo", "Vorn Solo", 0xD314, false, true, false, 0, 200, 150, 150},
    {"Vorn Duo", "Vorn Duo", 0xD414, true, true, false, 10, 220, 150, 160},
    {"Vorn Duo 17", "Vorn Duo 17", 0xD515, true, false, true, 20, 250, 160, 170},
    {"Vorn Max", "Vorn Max 17", 0xE314, false, false, true, 15, 280, 180, 200},
    {"Vorn Max", "Vorn Max Duo", 0xE414, true, true, true, 15, 280, 180, 200},
    {"Vorn Mini", "Vorn Mini", 0xE514, false, true, false, 0, 140, 140, 140},
};

MachineConfig* load(const ShippedType& t)
{
    auto* registry = MachineConfigRegistry::instance();
    // A type whose name matches its group is looked up by name alone.
    return QString(t.group) == t.type ? registry->configFor(t.type) : registry->configFor(t.group, t.type);
}

} // namespace

class ShippedMachines : public ::testing::Test {
protected:
    void SetUp() override { MachineConfigRegistry::replaceInstanceForTesting(); }
    // Members are built before SetUp runs, so the tree exists when the registry is replaced.
    TempAppTree tree{{"machine"}};
};

TEST_F(ShippedMachines, SixTypesWithTheirValues)
{
    std::set<int> pids;
    for (const auto& t : shippedTypes) {
        SCOPED_TRACE(t.type);
        MachineConfig* config = load(t);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->group(), t.group);
        EXPECT_EQ(config->pid(), t.pid);
        EXPECT_EQ(config->isDual(), t.dual);
        EXPECT_EQ(config->nameLacks17(), t.lacks17);
        EXPECT_EQ(config->doCompensate(), t.compensate);
        EXPECT_EQ(config->pauseToCancelInterval(), t.interval);
        EXPECT_EQ(config->platformX(), t.x);
        EXPECT_EQ(config->platformY(), t.y);
        EXPECT_EQ(config->platformZ(), t.z);
        // All six types share these steps-per-mm values.
        EXPECT_DOUBLE_EQ(config->stepsPerMmX(), 88.888);
        EXPECT_DOUBLE_EQ(config->stepsPerMmY(), 88.888);
        EXPECT_DOUBLE_EQ(config->stepsPerMmZ(), 400);
        // The start point lies left of and in front of the centre, but within half the platform.
        // For example, on a 220 by 150 platform, startX must lie in (-110, 0) and startY in (-75,
        // 0).
        EXPECT_LT(config->startX(), 0);
        EXPECT_GT(config->startX(), -t.x / 2);
        EXPECT_LT(config->startY(), 0);
        EXPECT_GT(config->startY(), -t.y / 2);

        rapidjson::Document doc;
        ASSERT_TRUE(parseJsonFile(config->profilePath(), doc));
        const rapidjson::Value* vid = jsonLookup(doc, {"VID"});
        ASSERT_TRUE(vid && vid->IsArray() && vid->Size() == 1);
        // Each type names exactly one vendor id, and it is this value.
        EXPECT_EQ(jsonInt32(&(*vid)[0]), 0x23C1);
        EXPECT_EQ(jsonInt32(doc, {"find_axis_minimum_timeout"}), 20);
        // Types with interval 0 leave the member out, and an absent member reads as 0.
        EXPECT_EQ(doc.HasMember("pause_to_cancel_interval"), t.interval != 0);

        QImage plate(config->platformImage());
        ASSERT_FALSE(plate.isNull()) << config->platformImage().toStdString();
        EXPECT_EQ(plate.size(), QSize(512, 512));
        EXPECT_TRUE(plate.hasAlphaChannel());
        pids.insert(config->pid());
    }
    // The printer identifies itself by one of exactly these product ids.
    EXPECT_EQ(pids, (std::set<int>{0xD314, 0xD414, 0xD515, 0xE314, 0xE414, 0xE514}));
}

TEST_F(ShippedMachines, VornDuoStartsInsideTheFrontLeftCorner)
{
    MachineConfig* duo = MachineConfigRegistry::instance()->configFor("Vorn Duo");
    ASSERT_NE(duo, nullptr);
    EXPECT_EQ(duo->startX(), -105);
    EXPECT_EQ(duo->startY(), -72);
}

TEST_F(ShippedMachines, ConfigJsonNamesAnInstalledType)
{
    for (const auto& t : shippedTypes)
        load(t);
    MachineConfig* current = MachineConfigRegistry::instance()->current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->typeName(), "Vorn Duo");
}

// Every JSON file we ship is already in the writer's form, so a rewrite changes no byte.
TEST_F(ShippedMachines, EveryShippedJsonRoundTripsByteForByte)
{
    int count = 0;
    // Scans every JSON file under the source data folder, including subfolders.
    QDirIterator it(QString(TOLVEX_SOURCE_DIR) + "/data", {"*.json"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        rapidjson::Document doc;
        ASSERT_TRUE(parseJsonBytes(original, doc));
        QByteArray rewritten;
        // Writing the parsed document must give back exactly the bytes read.
        ASSERT_TRUE(prettyJsonText(doc, rewritten));
        EXPECT_EQ(rewritten.toStdString(), original.toStdString());
        ++count;
    }
    // At least seven files are expected, more than the six type profiles alone.
    EXPECT_GE(count, 7);
}
