// gpx.ini and the start and end lines against the real gpx converter.
#include "QtPrinters.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "MachineFixtures.h"
#include "ProgramRunner.h"
#include "SlicingSettings.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the gpx run result, plus the standard output and standard error of the dump of its x3g
// output.
struct Conversion {
    ProgramResult gpx;
    QString dump;
    QByteArray dumpErrors;

    // The last command of the dump (s3gdump ends its listing with "EOF").
    QString lastCommand() const
    {
        // Empty lines are dropped before the backward walk starts.
        const QStringList lines = dump.split('\n', Qt::SkipEmptyParts);
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            // Only lines starting with a digit count, so a trailing "EOF" is skipped. For a line
            // shaped "<number>: <command>", the text after the first ": " is returned.
            if (!it->isEmpty() && it->at(0).isDigit())
                return it->section(": ", 1);
        }
        // The dump holds no numbered line, for example because conversion produced nothing.
        return QString();
    }
};

// gpx also reads $HOME/.gpx.ini and ./gpx.ini: run it in a fresh folder that is its HOME.
Conversion convert(const QString& ini, const QByteArray& gcode)
{
    // On a setup failure the default Conversion is returned, and the test's checks on it fail.
    Conversion result;
    // The folder and all its files are removed when work goes out of scope, so nothing outlives
    // one call.
    QTemporaryDir work;
    if (!work.isValid())
        return result;
    const QString dir = work.path() + '/';
    QFile in(dir + "in.gcode");
    if (!in.open(QIODevice::WriteOnly) || in.write(gcode) != gcode.size())
        return result;
    in.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Setting HOME here, and using the same folder as the working folder, leaves both extra
    // gpx.ini locations empty. Only the -c file configures the run.
    env.insert("HOME", work.path());
    const QString gpx = QStandardPaths::findExecutable("gpx");
    result.gpx = runProgram(gpx, {"-c", ini, dir + "in.gcode", dir + "out.x3g"}, dir, 20000, env);
    // The dump runs even when gpx failed, so its errors appear next to the converter's.
    ProgramResult dump = runProgram(QStandardPaths::findExecutable("s3gdump"), {dir + "out.x3g"}, dir, 20000, env);
    result.dump = QString::fromUtf8(dump.standardOutput);
    result.dumpErrors = dump.standardError;
    return result;
}

class RealGpx : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        if (QStandardPaths::findExecutable("gpx").isEmpty() || QStandardPaths::findExecutable("s3gdump").isEmpty())
            FAIL() << "gpx and s3gdump are needed (Debian package gpx)";
    }
};

} // namespace

// Moving X to 10 at 123 steps per mm gives 1230 steps. That count shows the unsaved in-memory
// value reached the ini file. The T1 line checks the tool count the ini declares.
TEST_F(RealGpx, UnsavedStepsAndToolCountReachTheConverter)
{
    const QByteArray gcode = "G92 X0 Y0 Z0 A0 B0\nG1 X10 F1000\nT1\nG1 X20\n";
    for (bool dual : {true, false}) {
        SCOPED_TRACE(dual ? "dual" : "single");
        TempAppTree tree({"tools/gpx"});
        ASSERT_TRUE(writeProfile(tree, "T", taggedProfile(dual)));
        MachineConfig config("T");
        // Nothing saves this value; only the ini written next carries it.
        config.setStepsPerMmX(123);
        const QString ini = config.writeGpxIni();
        ASSERT_FALSE(ini.isEmpty());
        const Conversion c = convert(ini, gcode);
        ASSERT_TRUE(c.gpx.started);
        EXPECT_EQ(c.gpx.exitCode, 0) << c.gpx.standardError.toStdString();
        EXPECT_TRUE(c.dump.contains("(155) Move to (1230, ")) << c.dump.toStdString();
        // Only a dual profile lets gpx switch to tool 1. A single profile makes gpx report a
        // missing extruder instead.
        EXPECT_EQ(c.dump.contains("(134) Switch to Tool 1"), dual) << c.dump.toStdString();
        EXPECT_EQ(c.gpx.standardError.contains("T1 cannot select non-existant extruder"), !dual)
            << c.gpx.standardError.toStdString();
    }
}

// Every shipped type, each usage from 0 to 2, and rafts on no, left or right extruder. The start
// lines, one move and the end lines must convert without any error text and end in the end-build
// notification.
TEST_F(RealGpx, EveryShippedTypeConvertsItsStartAndEndLinesCleanly)
{
    TempAppTree tree({"machine", "tools/gpx"});
    MachineConfigRegistry::replaceInstanceForTesting();
    auto* registry = MachineConfigRegistry::instance();
    const std::pair<const char*, const char*> types[] = {
        {"Vorn Solo", "Vorn Solo"}, {"Vorn Duo", "Vorn Duo"}, {"Vorn Duo 17", "Vorn Duo 17"},
        {"Vorn Max", "Vorn Max 17"}, {"Vorn Max", "Vorn Max Duo"}, {"Vorn Mini", "Vorn Mini"}};
    const int raftChoices[] = {static_cast<int>(RaftSupportChoice::None),
                               static_cast<int>(RaftSupportChoice::LeftExtruder),
                               static_cast<int>(RaftSupportChoice::RightExtruder)};
    for (const auto& t : types) {
        // A type whose name matches its group uses the one-argument lookup; the others name both
        // group and type.
        MachineConfig* config = QString(t.first) == t.second ? registry->configFor(t.second)
                                                             : registry->configFor(t.first, t.second);
        ASSERT_NE(config, nullptr) << t.second;
        const QString ini = config->writeGpxIni();
        ASSERT_FALSE(ini.isEmpty());
        for (int usage : {0, 1, 2}) {
            for (int raft : raftChoices) {
                SCOPED_TRACE(testing::Message() << t.second << " usage " << usage << " raft " << raft);
                SlicingSettings s;
                s.raft = raft;
                s.autoLevel = true;
                s.extruderTempLeft = 205;
                s.extruderTempRight = 215;
                s.firstLayerTemperature = 212.5;
                QStringList lines = config->startGCodeLines(&s, usage);
                // One printing move between the start and end lines, so the job is not empty.
                lines << "G1 X10 Y10 Z0.3 F3000";
                lines << config->endGCodeLines(&s, usage);
                // The final newline ends the last line as well.
                const Conversion c = convert(ini, lines.join('\n').toUtf8() + '\n');
                EXPECT_EQ(c.gpx.exitCode, 0);
                EXPECT_EQ(c.gpx.standardError.toStdString(), "");
                EXPECT_EQ(c.dumpErrors.toStdString(), "");
                // The dump's last numbered command must be the end-build notification, so the end
                // lines convert completely.
                EXPECT_EQ(c.lastCommand(), "(154) End build notification, options 0x00") << c.dump.toStdString();
                EXPECT_TRUE(c.dump.contains("Set target temperature to")) << c.dump.toStdString();
                // Both tools heat on two-extruder types: tool 1 is the left extruder.
                if (usage == 2 && config->isDual()) {
                    EXPECT_TRUE(c.dump.contains("Tool 1: (3) Set target temperature to 205 C"));
                    EXPECT_TRUE(c.dump.contains("Tool 0: (3) Set target temperature to 215 C"));
                }
            }
        }
    }
}
