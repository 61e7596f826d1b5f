// The gpx step: argument list, machine codes, working folder, failures and time limits.
#include "FileBytes.h"
#include "Folders.h"
#include "GpxMachineCode.h"
#include "JobFiles.h"
#include "MachineConfigRegistry.h"
#include "PrivateTemp.h"
#include "S3gDump.h"
#include "TempAppTree.h"
#include "X3GConvert.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records its working folder and arguments, then acts by FAKE_GPX_MODE.
const QByteArray kFakeGpx = R"(#!/bin/sh
{ pwd; for a in "$@"; do echo "$a"; done; } > "$FAKE_GPX_LOG"
for last in "$@"; do :; done
case "$FAKE_GPX_MODE" in
  fail) echo "fake failure" >&2; exit 1 ;;
  empty) : > "$last"; exit 0 ;;
  sleep) sleep "$FAKE_GPX_SLEEP"; echo x3g > "$last"; exit 0 ;;
  *) printf 'x3g bytes' > "$last"; exit 0 ;;
esac
)";

// The G-code fed to gpx in these tests. The real-gpx test expects its M322 Z2, between the first
// move and T1, to become one pause at Z 2, followed by one switch to tool 1.
const QByteArray kGCode = "M136\nG21\nG90\nT0\nG1 X1 Y1 Z0.2 F900 E1\nM322 Z2\nT1\nG1 X2 Y2 Z2.2 F900 E2\nT0\nM137\n";

// Each test gets a temporary application tree and its own folder holding in.gcode; the fake gpx
// logs into that folder.
class GpxStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called first, so each test starts from the registry replaced here and not from one that
        // an earlier test set a type on.
        MachineConfigRegistry::replaceInstanceForTesting();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeBytes(input(), kGCode));
        qputenv("FAKE_GPX_LOG", QFile::encodeName(dir.path() + "/gpx.log"));
        // The default mode makes the fake write "x3g bytes" to its last argument, which is the
        // output file.
        qputenv("FAKE_GPX_MODE", "ok");
    }
    void useMachine(const QString& type)
    {
        // A failing ASSERT here only leaves this helper; the calling test goes on with whatever
        // tree it has.
        ASSERT_TRUE(tree.copyPart("machine"));
        ASSERT_TRUE(tree.copyPart("tools/gpx/ConfigsTemplate"));
        // Created empty, so the installed layout exists even when no gpx is placed; installFakeGpx
        // writes into it.
        ASSERT_TRUE(QDir().mkpath(tree.path() + "tools/gpx/Win_32")); // as installed
        MachineConfigRegistry::instance()->setCurrentType(type);
        ASSERT_NE(MachineConfigRegistry::instance()->current(), nullptr);
    }
    void installFakeGpx()
    {
        ASSERT_TRUE(tree.writeFile("tools/gpx/Win_32/gpx", kFakeGpx));
        // writeFile sets no modes, so the execute bit is added here, or the script could not be
        // started.
        QFile::setPermissions(tree.path() + "tools/gpx/Win_32/gpx",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList fakeLog() const { return QString::fromUtf8(readBytes(dir.path() + "/gpx.log")).split('\n', Qt::SkipEmptyParts); }
    QString input() const { return dir.path() + "/in.gcode"; }
    QString target() const { return dir.path() + "/OnlinePrint.x3g"; }

    TempAppTree tree;
    QTemporaryDir dir;
};

} // namespace

// Known codes map to ids (kv17d to "zd", kv18d to "z"); an unknown code gives an empty id, and no
// machine gives "kv18d".
TEST(GpxMachineCodes, OneTable)
{
    EXPECT_EQ(gpxMachineCodeFor(nullptr), "kv18d");
    EXPECT_EQ(gpxMachineIdFor("kv17d"), "zd");
    EXPECT_EQ(gpxMachineIdFor("kv18d"), "z");
    EXPECT_EQ(gpxMachineIdFor("kv19d"), "");
}

TEST_F(GpxStep, FakeGpxGetsItsArgumentListInAPrivateFolder)
{
    const struct {
        const char* type;
        const char* id;
    } cases[] = {{"Vorn Duo", "zd"}, {"Vorn Duo 17", "z"}, {"Vorn Solo", "zd"}};
    installFakeGpx();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        useMachine(c.type);
        X3GConvert converter;
        EXPECT_EQ(converter.convert({input(), target()}, nullptr), target()) << converter.lastError().toStdString();
        EXPECT_EQ(readBytes(target()), "x3g bytes");
        const QStringList log = fakeLog();
        // Seven lines: the working folder plus six arguments (-m, id, -c, ini, input, output).
        ASSERT_EQ(log.size(), 7);
        // gpx runs in a fresh "gpx-" folder under the private temp folder, not in the folder of
        // the input or target.
        EXPECT_TRUE(log[0].startsWith(privateTempDirPath() + "gpx-")) << log[0].toStdString();
        // The ini path comes from gpxDirPath(), not from the working folder, so ini files in other
        // folders are not picked up.
        EXPECT_EQ(log.mid(1, 4), QStringList({"-m", c.id, "-c", gpxDirPath() + "gpx.ini"}));
        EXPECT_EQ(log[5], input());
        // gpx writes into its own folder under the target's file name; the bytes then show up at
        // the target, and the folder is removed.
        EXPECT_EQ(log[6], log[0] + "/OnlinePrint.x3g"); // named after the target
        EXPECT_FALSE(QFileInfo::exists(log[0]));         // work folder removed
    }
}

TEST_F(GpxStep, FailuresGiveEmptyPathAndKeepTheTarget)
{
    useMachine("Vorn Duo");
    installFakeGpx();
    // The target already holds an old job, so each case checks that a failure leaves it as it was.
    ASSERT_TRUE(writeBytes(target(), "old job"));
    // gpx says on its last line why it failed.
    const struct {
        const char* mode;
        const char* error;
    } cases[] = {{"fail", "gpx failed with exit code 1: fake failure"}, {"empty", "gpx wrote no output"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        qputenv("FAKE_GPX_MODE", c.mode);
        X3GConvert converter;
        EXPECT_TRUE(converter.convert({input(), target()}, nullptr).isEmpty());
        EXPECT_EQ(converter.lastError(), c.error);
        EXPECT_EQ(readBytes(target()), "old job");
    }
    X3GConvert converter;
    // An argument list with only an input, and no target, also gives an empty path.
    EXPECT_TRUE(converter.convert({input()}, nullptr).isEmpty());
}

TEST_F(GpxStep, NoMachineTypeOrNoGpxRunsNothing)
{
    installFakeGpx();
    QString error;
    // No useMachine has run yet, so no machine type is set; the step reports an error before
    // starting gpx, since the fake wrote no log.
    EXPECT_TRUE(runGpxStep(input(), target(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/gpx.log"));

    useMachine("Vorn Duo");
    QFile::remove(tree.path() + "tools/gpx/Win_32/gpx");
    const QByteArray path = qgetenv("PATH");
    // With the binary removed and PATH reduced to the test folder, no gpx can be found; PATH is
    // restored before the checks, so later tests see the old one.
    qputenv("PATH", QFile::encodeName(dir.path()));
    EXPECT_TRUE(runGpxStep(input(), target(), &error).isEmpty());
    qputenv("PATH", path);
    EXPECT_EQ(error, "gpx could not be started: the program was not found");
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(GpxStep, WaitsInRoundsAndKillsAtTheLimit)
{
    useMachine("Vorn Duo");
    installFakeGpx();
    qputenv("FAKE_GPX_MODE", "sleep");
    qputenv("FAKE_GPX_SLEEP", "2.5");
    QString error;
    // As the test name reads the pair, a 2.5 s sleep with 1 s rounds and a 10 s limit ends within
    // the limit and succeeds.
    EXPECT_EQ(runGpxStep(input(), target(), &error, {1000, 10000}), target()) << error.toStdString();

    QFile::remove(target());
    qputenv("FAKE_GPX_SLEEP", "10");
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runGpxStep(input(), target(), &error, {1000, 2000}).isEmpty());
    // A 10 s sleep with a 2 s limit must be killed, so the call returns well under 6 s, with an
    // error and no target.
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target()));
}

TEST_F(GpxStep, RealGpxMakesAValidJob)
{
    useMachine("Vorn Duo");
    // No fake is installed here; each job gets a folder with gcodePath and x3gPath in it.
    const JobFiles job = createJobFiles();
    ASSERT_TRUE(job.isValid());
    ASSERT_TRUE(writeBytes(job.gcodePath, kGCode));
    // Planted ini files in the job folder are not read: gpx runs in a folder of its own.
    ASSERT_TRUE(writeBytes(job.folder + "gpx.ini", "[General]\nbroken=1\n"));
    ASSERT_TRUE(writeBytes(job.folder + "zd.ini", "[General]\nbroken=1\n"));
    QString error;
    ASSERT_EQ(runGpxStep(job.gcodePath, job.x3gPath, &error), job.x3gPath) << error.toStdString();
    const S3gDump dump = dumpX3g(job.x3gPath);
    EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();
    ASSERT_FALSE(dump.commands.isEmpty());
    // The first command carries the build name "OnlinePrint", taken from the output file's name.
    EXPECT_TRUE(dump.commands.first().contains("\"OnlinePrint\"")) << dump.commands.first().toStdString();
    EXPECT_EQ(dump.count("(158) Pause @ Z position 2.000000"), 1);
    EXPECT_EQ(dump.count("(134) Switch to Tool 1"), 1);
    // The pause stands where M322 stood: after the first move, ahead of the switch to tool 1.
    const int pause = dump.commands.indexOf("(158) Pause @ Z position 2.000000");
    // The switch to tool 1 must come right after the pause, and the command before the pause must
    // be a "(139)" one, the move the comment above names.
    EXPECT_EQ(dump.commands.indexOf("(134) Switch to Tool 1"), pause + 1);
    EXPECT_TRUE(dump.commands.at(pause - 1).startsWith("(139)"));

    const JobFiles second = createJobFiles();
    // Each call makes a new "job-" folder under the private temp folder.
    EXPECT_NE(second.folder, job.folder);
    EXPECT_TRUE(second.folder.startsWith(privateTempDirPath() + "job-"));
    EXPECT_EQ(second.x3gPath, second.folder + "OnlinePrint.x3g");
    const QString out1 = createSlicerOutputPath(), out2 = createSlicerOutputPath();
    // createSlicerOutputPath creates the file itself, and each call gives a new "modes_" name.
    EXPECT_TRUE(QFileInfo(out1).isFile());
    EXPECT_NE(out1, out2);
    EXPECT_TRUE(QFileInfo(out2).fileName().startsWith("modes_"));
}

// Broken config templates make the real gpx fail: a [General] section with exit 1, or a heated
// platform on [b] of a one-extruder machine with exit 134.
TEST_F(GpxStep, RealGpxFailuresKeepTheTarget)
{
    const struct {
        const char* what;
        const char* type;
        const char* templateName;
        QByteArray ini;
        QByteArray gcode;
    } cases[] = {
        {"[General] section: exit 1", "Vorn Duo", "Dual.ini", "[General]\nx=1\n", kGCode},
        {"heated platform on [b] of one extruder: exit 134", "Vorn Solo", "Single.ini",
         "[machine]\nextruder_count=1\n[b]\nhas_heated_build_platform=1\n",
         "M136\nG21\nM140 S100\nG1 X1 Y1 Z1 F900 E1\nM137\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useMachine(c.type);
        // Written after useMachine has copied the templates, so it replaces the copied template.
        ASSERT_TRUE(tree.writeFile(QStringLiteral("tools/gpx/ConfigsTemplate/") + c.templateName, c.ini));
        ASSERT_TRUE(writeBytes(target(), "old job"));
        ASSERT_TRUE(writeBytes(input(), c.gcode));
        QString error;
        EXPECT_TRUE(runGpxStep(input(), target(), &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readBytes(target()), "old job");
        // Only OnlinePrint.x3g matches, so a failed run leaves no partial output beside the
        // target.
        EXPECT_EQ(QDir(dir.path()).entryList({"*.x3g*"}, QDir::Files).size(), 1);
    }
}
