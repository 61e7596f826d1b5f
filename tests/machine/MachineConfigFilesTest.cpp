// The files a machine type writes: gpx.ini, the saved profile and its factory copy.
#include "QtPrinters.h"
#include "JsonRead.h"
#include "MachineConfig.h"
#include "MachineFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Filled by collectWarnings while it is the installed handler. Tests clear it before they install
// the handler.
QStringList warnings;

// Keeps only warning texts. Every other message, and the previous handler, is skipped while this
// one is installed.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

// A new QSettings on each call, so each check reads what is on disk at that moment.
QStringList groupsOf(const QString& ini)
{
    QSettings settings(ini, QSettings::IniFormat);
    return settings.childGroups();
}

// A key that is not in the file gives a null QVariant, which reads as "". Tests use that to check
// that a key is absent.
QString iniValue(const QString& ini, const QString& key)
{
    QSettings settings(ini, QSettings::IniFormat);
    return settings.value(key).toString();
}

} // namespace

TEST(MachineGpxIni, SingleAndDualFromTheirTemplates)
{
    // Single and dual each get a fresh tree with tools/gpx. gpx.ini goes to tools/gpx/Win_32 and
    // takes its template from tools/gpx.
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "dual" : "single");
        TempAppTree tree({"tools/gpx"});
        ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(dual)));
        MachineConfig config("T");
        const QString ini = config.writeGpxIni();
        ASSERT_EQ(ini, tree.path() + "tools/gpx/Win_32/gpx.ini");
        EXPECT_EQ(iniValue(ini, "machine/extruder_count"), dual ? "2" : "1");
        // Section b appears only for the dual machine.
        EXPECT_EQ(groupsOf(ini).contains("b"), dual);
        EXPECT_FALSE(groupsOf(ini).contains("General"));
        EXPECT_EQ(iniValue(ini, "machine/timeout"), "25");
        EXPECT_EQ(iniValue(ini, "x/steps_per_mm"), "88.888");
        EXPECT_EQ(iniValue(ini, "y/max_feedrate"), "17000");
        EXPECT_EQ(iniValue(ini, "y/home_feedrate"), "2400");
        EXPECT_EQ(iniValue(ini, "z/endstop"), "0");
        EXPECT_EQ(iniValue(ini, "a/motor_steps"), "3200");
        EXPECT_EQ(iniValue(ini, "a/steps_per_mm"), "96.275");
        if (dual) {
            EXPECT_EQ(iniValue(ini, "b/max_feedrate"), "1500");
            EXPECT_EQ(iniValue(ini, "b/steps_per_mm"), "97.5");
            // The dual profile's b axis carries no heated-platform key, so that key is absent from
            // the b section.
            EXPECT_EQ(iniValue(ini, "b/has_heated_build_platform"), "");
        }
        // Keys only the template has stay.
        EXPECT_EQ(iniValue(ini, "machine/nominal_filament_diameter"), "1.75");
        EXPECT_EQ(iniValue(ini, "printer/build_progress"), "1");
        EXPECT_EQ(iniValue(ini, "a/has_heated_build_platform"), "1");
        // The C form of numbers whatever the locale.
        EXPECT_TRUE(readAll(ini).contains("steps_per_mm=88.888\n"));
    }
}

// The setters change only the values in memory. writeGpxIni uses them, but the profile file keeps
// its bytes until saveJson.
TEST(MachineGpxIni, UnsavedCalibrationAndRewrite)
{
    TempAppTree tree({"tools/gpx"});
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(false)));
    MachineConfig config("T");
    const QByteArray before = readAll(config.profilePath());
    config.setStepsPerMmX(123.5);
    // A small step count must come out as 0.000125 in plain decimal form.
    config.setStepsPerMmY(0.000125);
    config.setStepsPerMmZ(401);
    EXPECT_EQ(config.stepsPerMmX(), 123.5);
    const QString ini = config.writeGpxIni();
    EXPECT_EQ(iniValue(ini, "x/steps_per_mm"), "123.5");
    EXPECT_EQ(iniValue(ini, "y/steps_per_mm"), "0.000125");
    EXPECT_EQ(iniValue(ini, "z/steps_per_mm"), "401");
    EXPECT_EQ(readAll(config.profilePath()), before); // not saved
    // A second write starts from the template again.
    config.setStepsPerMmX(88);
    // The rewrite starts again from the template, so only the new X value appears, and 88 is
    // written without a decimal part.
    EXPECT_EQ(iniValue(config.writeGpxIni(), "x/steps_per_mm"), "88");
}

// With no template file, gpx.ini is still written with the machine's own values. Exactly one
// warning names the dual template that was looked for, and keys that only a template has stay
// absent.
TEST(MachineGpxIni, MissingTemplateStillGivesTheMachineValues)
{
    TempAppTree tree;
    QDir().mkpath(tree.path() + "tools/gpx/Win_32");
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(true)));
    MachineConfig config("T");
    warnings.clear();
    // The handler is swapped in only around writeGpxIni, so just its warnings are counted. The
    // earlier handler is put back right after the call.
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const QString ini = config.writeGpxIni();
    qInstallMessageHandler(previous);
    ASSERT_FALSE(ini.isEmpty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("ConfigsTemplate/Dual.ini")) << warnings.first().toStdString();
    EXPECT_EQ(iniValue(ini, "machine/extruder_count"), "2");
    EXPECT_EQ(iniValue(ini, "b/motor_steps"), "3100");
    EXPECT_EQ(iniValue(ini, "machine/nominal_filament_diameter"), "");
}

TEST(MachineGpxIni, FailureGivesAnEmptyPathAndSaysWhy)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(false)));
    // A regular file where the converter's folder should be: nothing can be written below it.
    ASSERT_TRUE(tree.writeFile("tools/gpx", "not a folder"));
    MachineConfig config("T");
    QString error;
    // On failure the path is empty and the error names the Win_32 folder that could not be made.
    EXPECT_EQ(config.writeGpxIni(&error), QString());
    EXPECT_EQ(error, QString("the folder %1tools/gpx/Win_32/ could not be made").arg(tree.path()));
}

// A template line that Qt's ini reader refuses would be dropped from gpx.ini: the
// template is named, with the line, and nothing is written.
TEST(MachineGpxIni, ATemplateLineThatIsNoSettingNamesTheTemplate)
{
    const struct {
        const char* name;
        QByteArray text;
        int line; // 0: the template is good
    } cases[] = {
        {"good", "; comment\n\n[machine]\n  nominal_filament_diameter = 1.75\n", 0},
        {"a line without =", "[machine]\nnominal_filament_diameter=1.75\n\nthis is no setting\n", 4},
        {"a hash comment", "# gpx takes it, Qt does not\n[machine]\ntimeout=20\n", 1},
        {"an open section", "[printer]\nbuild_progress=1\n[machine\ntimeout=20\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppTree tree;
        ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(false)));
        ASSERT_TRUE(tree.writeFile("tools/gpx/ConfigsTemplate/Single.ini", c.text));
        // An earlier gpx.ini is put in place so the test can check that a refused template leaves
        // it untouched.
        ASSERT_TRUE(tree.writeFile("tools/gpx/Win_32/gpx.ini", "[machine]\nextruder_count=1\n"));
        MachineConfig config("T");
        QString error;
        const QString ini = config.writeGpxIni(&error);
        // A ';' comment, a blank line and a key indented with spaces around '=' all pass, and the
        // value reads as 1.75.
        if (c.line == 0) {
            EXPECT_EQ(ini, tree.path() + "tools/gpx/Win_32/gpx.ini");
            EXPECT_EQ(iniValue(ini, "machine/nominal_filament_diameter"), "1.75");
            continue;
        }
        EXPECT_EQ(ini, QString());
        EXPECT_EQ(error, QString("the gpx template %1tools/gpx/ConfigsTemplate/Single.ini could not be read: "
                                 "line %2 is no setting")
                             .arg(tree.path())
                             .arg(c.line));
        // The last good gpx.ini stays.
        EXPECT_EQ(readAll(tree.path() + "tools/gpx/Win_32/gpx.ini"), "[machine]\nextruder_count=1\n");
    }
}

// The first saveJson copies the installed profile, byte for byte, to the .factorySet file beside
// it before it writes.
TEST(MachineProfileSave, FirstSaveKeepsTheInstalledProfile)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(true)));
    MachineConfig config("T");
    const QString profile = config.profilePath();
    const QString factory = profile + ".factorySet";
    const QByteArray installed = readAll(profile);

    config.setStepsPerMmX(90.123456789);
    ASSERT_TRUE(config.saveJson());
    EXPECT_EQ(readAll(factory), installed);
    rapidjson::Document saved;
    ASSERT_TRUE(parseJsonFile(profile, saved));
    // 90.123456789 is stored with six significant digits, which gives 90.1235.
    EXPECT_EQ(jsonNumber(saved, {"axes", "X", "steps_per_mm"}), 90.1235); // six significant digits
    EXPECT_EQ(jsonNumber(saved, {"axes", "Y", "steps_per_mm"}), 88);
    // A value that was not changed and is whole stays a JSON integer, not 88.0.
    EXPECT_TRUE(jsonLookup(saved, {"axes", "Y", "steps_per_mm"})->IsInt());
    const rapidjson::Value* vid = jsonLookup(saved, {"VID"});
    ASSERT_TRUE(vid && vid->IsArray() && vid->Size() == 1);
    EXPECT_EQ((*vid)[0].GetInt(), 9153);
    // The saved text indents by four spaces and starts with VID and then PID.
    EXPECT_TRUE(readAll(profile).startsWith("{\n    \"VID\": [\n        9153\n    ],\n    \"PID\": [\n"));

    // Later saves leave the factory copy alone.
    config.setStepsPerMmX(91);
    ASSERT_TRUE(config.saveJson());
    EXPECT_EQ(readAll(factory), installed);
    ASSERT_TRUE(parseJsonFile(profile, saved));
    EXPECT_EQ(jsonNumber(saved, {"axes", "X", "steps_per_mm"}), 91);
}

TEST(MachineProfileSave, NotANumberIsRefusedAndTheProfileKept)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(true)));
    MachineConfig config("T");
    config.setStepsPerMmZ(402);
    ASSERT_TRUE(config.saveJson());
    const QByteArray good = readAll(config.profilePath());
    // NaN and both infinities each make saveJson fail and leave the last good bytes on disk.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        config.setStepsPerMmX(bad);
        EXPECT_FALSE(config.saveJson());
        EXPECT_EQ(readAll(config.profilePath()), good);
    }
    // Hidden files are listed too, so any temporary file a failed save left behind would show up
    // here.
    EXPECT_EQ(QDir(tree.path() + "machine/T").entryList(QDir::Files | QDir::Hidden),
              (QStringList{"T.json", "T.json.factorySet"}));
    // The type still loads at the next start.
    EXPECT_EQ(MachineConfig("T").stepsPerMmZ(), 402);
}

// Each profile is one that saveJson must not write back. The config still reports it as loaded,
// yet the save is refused, and the file and folder stay exactly as they were, with no factory
// copy.
TEST(MachineProfileSave, AnUnreadableProfileIsNotWrittenOver)
{
    struct Case {
        const char* name;
        QByteArray json;
    };
    // 5,000 levels in 10 KB once took 100 MB and many seconds to write back.
    const Case cases[] = {
        {"nested 5,000 deep", nestedJson(5000)},
        {"nested one level too deep", nestedJson(kMaxJsonDepth + 1)},
        {"not JSON", R"({ "axes": { "X": { "steps_per_mm": 88 })"},
        {"not an object", "[88]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppTree tree;
        ASSERT_TRUE(writeProfile(tree, "T", c.json));
        MachineConfig config("T");
        ASSERT_TRUE(config.isLoaded());
        config.setStepsPerMmX(90);
        EXPECT_FALSE(config.saveJson());
        EXPECT_EQ(readAll(config.profilePath()), c.json);
        EXPECT_EQ(QDir(tree.path() + "machine/T").entryList(QDir::Files | QDir::Hidden), QStringList{"T.json"});
    }
}

TEST(MachineProfileSave, NoFactoryCopyNoSave)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(true)));
    MachineConfig config("T");
    // The profile vanished while the program ran: without a factory copy nothing is written.
    ASSERT_TRUE(QFile::remove(config.profilePath()));
    config.setStepsPerMmX(90);
    EXPECT_FALSE(config.saveJson());
    // The folder stays empty: the profile was not written again and no factory copy was made.
    EXPECT_TRUE(QDir(tree.path() + "machine/T").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// With no factory copy, factoryReset still succeeds but changes neither the file nor the
// calibration held in memory.
TEST(MachineProfileReset, WithoutACopyNothingChanges)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(true)));
    MachineConfig config("T");
    const QByteArray installed = readAll(config.profilePath());
    config.setStepsPerMmX(90);
    EXPECT_TRUE(config.factoryReset());
    EXPECT_EQ(readAll(config.profilePath()), installed);
    EXPECT_EQ(QDir(tree.path() + "machine/T").entryList(QDir::Files | QDir::Hidden), QStringList{"T.json"});
    EXPECT_EQ(config.stepsPerMmX(), 90);
}

TEST(MachineProfileReset, PutsTheCopyBackAndRereadsTheSteps)
{
    TempAppTree tree;
    ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(true)));
    MachineConfig config("T");
    const QByteArray installed = readAll(config.profilePath());
    config.setStepsPerMmX(90);
    config.setStepsPerMmZ(410);
    ASSERT_TRUE(config.saveJson());
    ASSERT_NE(readAll(config.profilePath()), installed);

    // The reset writes the factory copy back over the profile, removes the copy and reloads every
    // value from it, not just the steps.
    EXPECT_TRUE(config.factoryReset());
    EXPECT_EQ(readAll(config.profilePath()), installed);
    EXPECT_FALSE(QFileInfo::exists(config.profilePath() + ".factorySet"));
    // gpx.ini and the G-code use the reset values from now on.
    EXPECT_DOUBLE_EQ(config.stepsPerMmX(), 88.888);
    EXPECT_EQ(config.stepsPerMmZ(), 400);
    EXPECT_EQ(config.pid(), 777);
    EXPECT_TRUE(config.isDual());
    EXPECT_EQ(config.typeName(), "T");
    EXPECT_EQ(config.pauseToCancelInterval(), 12);
    EXPECT_EQ(config.startGCodeLines(nullptr, 1).first(), "B1");
}
