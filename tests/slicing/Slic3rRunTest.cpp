// The Slic3r run converter, the Slic3r slicer engine and the slicer registry, with
// shell-script fakes standing in for slic3r and gpx.
#include "FileBytes.h"
#include "ConvertProgress.h"
#include "MachineConfigRegistry.h"
#include "ProcessState.h"
#include "Slice3rConfig.h"
#include "Slice3rGCodeConvert.h"
#include "SliceProgress.h"
#include "SlicerRegistry.h"
#include "SlicerSlic3r.h"
#include "TempAppTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Records its folder and arguments, then acts by FAKE_SLIC3R_MODE; the output is the
// argument after --output.
const QByteArray kFakeSlic3r = R"(#!/bin/sh
{ pwd; for a in "$@"; do echo "$a"; done; } > "$FAKE_LOG/slic3r.args"
out=""; prev=""
for a in "$@"; do [ "$prev" = "--output" ] && out="$a"; prev="$a"; done
case "$FAKE_SLIC3R_MODE" in
  lines) i=0; while [ $i -lt 25 ]; do echo "=> line $i"; sleep 0.02; i=$((i+1)); done
         echo "G1 X1 Y1 E1" > "$out"; echo "Done." ;;
  exit2) echo "Cannot find specified configuration file" >&2; exit 2 ;;
  nooutput) echo "=> Infilling layers"; exit 0 ;;
  kill) kill -9 $$ ;;
  sleep) echo $$ > "$FAKE_LOG/slic3r.pid"; exec sleep 30 ;;
  family) echo "$TMPDIR" > "$FAKE_LOG/slic3r.tmpdir"; echo "G1 X1" > "$out"; echo data > "$TMPDIR/work"
          sleep 30 & echo $! > "$FAKE_LOG/child.pid"; echo $$ > "$FAKE_LOG/slic3r.pid"; wait ;;
  slow) echo "G1 X1 Y1 E1" > "$out"; sleep 0.4; echo "; final marker" >> "$out" ;;
  *) echo "=> Infilling layers"; echo "G1 X1 Y1 E1" > "$out"; echo "Done." ;;
esac
)";

// Notes whether its input carries the final marker, then writes an X3G-looking file.
const QByteArray kFakeGpx = R"(#!/bin/sh
for last in "$@"; do :; done
input=""; n=0; for a in "$@"; do n=$((n+1)); [ $n -eq $(($#-1)) ] && input="$a"; done
grep -q "final marker" "$input" && echo seen > "$FAKE_LOG/gpx.marker" || echo missing > "$FAKE_LOG/gpx.marker"
[ "$FAKE_GPX_MODE" = fail ] && { echo "fake gpx failure" >&2; exit 1; }
printf 'x3g bytes' > "$last"
)";

// One progress call as received: its percentage and the message lines sent with it.
struct Report {
    double percent;
    QStringList messages;
};

// Serves as the listener for both the converter and the slicer. Each call of either overload adds
// one report, but only the overload that takes a stage also records the stage name.
class Recorder : public ConvertProgress, public SliceProgress {
public:
    void progress(double percent, QStringList messages) override { reports.append({percent, messages}); }
    void progress(QString stage, double percent, QStringList messages) override
    {
        stages.append(stage);
        reports.append({percent, messages});
    }
    QList<Report> reports;
    QStringList stages;
};

// Fixture for the fake programs. FAKE_LOG points the scripts at a temporary log folder, and the
// "ok" modes fall through to the scripts' default branches: slic3r writes one G1 line and prints
// "Done.", and gpx writes its bytes.
class Slic3rRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        MachineConfigRegistry::replaceInstanceForTesting();
        Slice3rConfigRegistry::replaceInstanceForTesting();
        SlicerRegistry::replaceInstanceForTesting();
        ASSERT_TRUE(log.isValid());
        // Child processes inherit the environment, which is how the scripts find the log folder
        // and their mode.
        qputenv("FAKE_LOG", QFile::encodeName(log.path()));
        qputenv("FAKE_SLIC3R_MODE", "ok");
        qputenv("FAKE_GPX_MODE", "ok");
    }
    // Several tests change PATH, so it is restored after each test; the FAKE_ variables are reset
    // in SetUp instead.
    void TearDown() override { qputenv("PATH", savedPath); }

    void installFake(const QString& relative, const QByteArray& script)
    {
        // Without the owner execute bit the script could not be started as a program.
        ASSERT_TRUE(tree.writeFile(relative, script));
        QFile::setPermissions(tree.path() + relative,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // This is the place in the tree where the converter looks for the program. The first test
    // checks that it runs with this folder as its working directory.
    void installFakeSlic3r() { installFake("tools/slicer/slic3r/Windows/Slic3r/slic3r-console", kFakeSlic3r); }
    // Gives the slicer engine a current machine type with a slicer config and a fake gpx;
    // sliceToX3g needs all three.
    void useSolo()
    {
        ASSERT_TRUE(tree.copyPart("machine"));
        ASSERT_TRUE(tree.copyPart("tools/gpx/ConfigsTemplate"));
        ASSERT_TRUE(tree.copyPart("tools/slicer/slic3r/Configs/Vorn Solo"));
        installFake("tools/gpx/Win_32/gpx", kFakeGpx);
        MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
        ASSERT_NE(Slice3rConfigRegistry::instance()->current(), nullptr);
    }
    QStringList fakeArgs() const
    {
        // The fake writes its working folder on the first line and then one argument per line.
        // SkipEmptyParts would also drop an empty argument.
        return QString::fromUtf8(readBytes(log.path() + "/slic3r.args")).split('\n', Qt::SkipEmptyParts);
    }
    QString outputPath() const { return log.path() + "/out.gcode"; }
    // The pid the fake Slic3r recorded under name once it runs; 0 after half a minute without.
    int recordedPid(const char* name = "slic3r.pid") const
    {
        QElapsedTimer timer;
        timer.start();
        int pid = 0;
        // A missing or partly written file reads as 0, so the loop keeps polling. Processing
        // events meanwhile lets the run's signals and output be handled.
        while ((pid = readBytes(log.path() + '/' + name).trimmed().toInt()) <= 0 && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pid;
    }

    // Runs a converter to its end, or fails after half a minute.
    bool runToEnd(Slice3rGCodeConvert& run, Recorder& recorder, const QStringList& arguments)
    {
        run.convert(arguments, &recorder);
        QElapsedTimer timer;
        timer.start();
        while (!run.hasEnded() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return run.hasEnded();
    }

    TempAppTree tree;
    QTemporaryDir log;
    QByteArray savedPath = qgetenv("PATH");
};

} // namespace

TEST_F(Slic3rRun, ProgressRisesByTenHeldAtNinetyThenHundred)
{
    installFakeSlic3r();
    qputenv("FAKE_SLIC3R_MODE", "lines");
    Recorder recorder;
    Slice3rGCodeConvert run;
    bool ended = false, success = false;
    // The signal's value is recorded so the test can check that it reports success as well as
    // succeeded().
    QObject::connect(&run, &Slice3rGCodeConvert::runEnded, [&](bool ok) { ended = true; success = ok; });
    const QStringList arguments{"in.stl", "--load", "x.ini", "--output", outputPath()};
    ASSERT_TRUE(runToEnd(run, recorder, arguments));
    EXPECT_TRUE(ended && success && run.succeeded()) << run.errorText().toStdString();

    // Expected pattern: a first report at 1 and a last at 100. In between, the i-th report is 10·i
    // until 80, then every later one stays at 90. For example, reports 1 to 8 are 10 to 80, and
    // reports 9 to the second-to-last are all 90.
    ASSERT_GE(recorder.reports.size(), 3);
    EXPECT_EQ(recorder.reports.first().percent, 1);
    EXPECT_EQ(recorder.reports.last().percent, 100);
    QString all;
    double previous = 0;
    // The first and last reports are skipped because they were checked above.
    for (int i = 1; i + 1 < recorder.reports.size(); ++i) {
        const double p = recorder.reports[i].percent;
        EXPECT_EQ(p, i < 9 ? 10.0 * i : 90.0) << i;
        EXPECT_GE(p, previous);
        previous = p;
    }
    for (const Report& r : recorder.reports)
        all += r.messages.join(QString());
    // Messages keep their line breaks, so each "=> line N" must arrive whole with its newline.
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("=> line %1\n").arg(i))) << i;
    EXPECT_TRUE(all.contains("Done."));

    // "--no-gui" first, the caller's list unchanged, in the program folder.
    const QStringList args = fakeArgs();
    ASSERT_FALSE(args.isEmpty());
    // Comparing canonical paths makes symlinks and redundant separators in the temporary path
    // irrelevant.
    EXPECT_EQ(QDir(args.first()).canonicalPath(),
              QDir(tree.path() + "tools/slicer/slic3r/Windows/Slic3r").canonicalPath());
    // Only "--no-gui" is added, in front; the caller's arguments follow unchanged and in order.
    EXPECT_EQ(args.mid(1), QStringList{"--no-gui"} + arguments);
}

TEST_F(Slic3rRun, FailuresEndAsFailedWithTheirText)
{
    struct Case {
        const char* name;
        const char* mode;   // "" for no fake in the tree
        bool onPath;        // a fake "slic3r" on PATH instead of the tree's
        const char* error;
    };
    // "no program" leaves no fake at all. "no working folder" puts a working fake on PATH, but the
    // tree's program folder is missing, and the run must still fail to start. The two
    // start-failure texts are checked only up to their fixed prefix.
    const QList<Case> cases = {
        {"exit 2", "exit2", false, "Slic3r failed with exit code 2: Cannot find specified configuration file"},
        {"no output", "nooutput", false, "Slic3r wrote no G-code."},
        {"killed", "kill", false, "Slic3r stopped unexpectedly: it was ended by signal 9 (Killed)."},
        {"no program", "", false, "Slic3r could not be started: "},
        {"no working folder", "ok", true, "Slic3r could not be started: "},
    };
    for (const Case& c : cases) {
        // Each case starts from a tree with no tools, no bin folder and no output file left by the
        // previous case.
        QDir(tree.path() + "tools").removeRecursively();
        QDir(tree.path() + "bin").removeRecursively();
        QFile::remove(outputPath());
        // A PATH that leads nowhere keeps any installed slic3r out of the cases.
        qputenv("PATH", "/nonexistent");
        if (c.onPath) {
            installFake("bin/slic3r", kFakeSlic3r);
            qputenv("PATH", QFile::encodeName(tree.path() + "bin"));
        } else if (*c.mode) {
            installFakeSlic3r();
        }
        qputenv("FAKE_SLIC3R_MODE", c.mode);
        Recorder recorder;
        Slice3rGCodeConvert run;
        int endings = 0;
        // A success adds 100 and a failure adds 1, so a single number shows both how many endings
        // came and which kind. Exactly one failed ending gives 1; a success gives 100 or more, and
        // two failures give 2.
        QObject::connect(&run, &Slice3rGCodeConvert::runEnded, [&](bool ok) { endings += ok ? 100 : 1; });
        ASSERT_TRUE(runToEnd(run, recorder, {"in.stl", "--output", outputPath()})) << c.name;
        // One more pass of events lets a late second runEnded arrive before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(endings, 1) << c.name;
        EXPECT_FALSE(run.succeeded()) << c.name;
        EXPECT_TRUE(run.errorText().startsWith(QString::fromLatin1(c.error))) << c.name << ": " << run.errorText().toStdString();
        ASSERT_FALSE(recorder.reports.isEmpty());
        // A failed run still finishes its progress at 100.
        EXPECT_EQ(recorder.reports.last().percent, 100) << c.name;
        if (QString::fromLatin1(c.mode) == "exit2") {
            // The program's error output reaches the progress messages as well as errorText().
            EXPECT_TRUE(recorder.reports.last().messages.join("").contains("Cannot find specified")) << c.name;
        }
    }
}

TEST_F(Slic3rRun, StartFailureIsReportedFromTheEventLoopAndDeletingEndsARun)
{
    qputenv("PATH", "/nonexistent");
    {
        Recorder recorder;
        Slice3rGCodeConvert run;
        // A failed start is not reported during convert: it returns the first input, the run has
        // not ended, and only the 1% report has been made.
        EXPECT_EQ(run.convert({"first.stl", "--output", outputPath()}, &recorder), QStringLiteral("first.stl"));
        EXPECT_FALSE(run.hasEnded());
        ASSERT_EQ(recorder.reports.size(), 1);
        EXPECT_EQ(recorder.reports.first().percent, 1);
    }
    {
        Slice3rGCodeConvert run;
        Recorder recorder;
        // Without arguments, convert returns an empty string. In this block the recorder is
        // destroyed before the run, the reverse of the block above.
        EXPECT_EQ(run.convert({}, &recorder), QString());
    }
    // The fake needs sleep from PATH; without it the shell would end before the checks.
    qputenv("PATH", savedPath);
    installFakeSlic3r();
    qputenv("FAKE_SLIC3R_MODE", "sleep");
    Recorder recorder;
    // Created on the heap so it can be deleted while slic3r is still running.
    auto* run = new Slice3rGCodeConvert();
    run->convert({"in.stl", "--output", outputPath()}, &recorder);
    const int pid = recordedPid();
    ASSERT_GT(pid, 0);
    // Signal 0 only checks that the process exists.
    EXPECT_EQ(kill(pid, 0), 0);
    const int reportsBefore = recorder.reports.size();
    // Deleting a running run must end its process at once and report nothing more.
    delete run;
    // kill(pid, 0) still succeeds for a child that has exited but has not been waited for, so this
    // also shows that the deletion waited for the process.
    EXPECT_NE(kill(pid, 0), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.reports.size(), reportsBefore);
}

// Stopped, a run ends what Slic3r started too, within two seconds, and leaves neither its
// temporary folder nor its half-written G-code.
TEST_F(Slic3rRun, StopEndsAllSlic3rStartedItsFolderAndItsOutput)
{
    installFakeSlic3r();
    // In this mode the fake records its TMPDIR, writes the output, puts a file in TMPDIR, starts a
    // background sleep, records both pids and then waits.
    qputenv("FAKE_SLIC3R_MODE", "family");
    Recorder recorder;
    Slice3rGCodeConvert run;
    run.convert({"in.stl", "--output", outputPath()}, &recorder);
    const int slic3r = recordedPid();
    const int child = recordedPid("child.pid");
    ASSERT_GT(slic3r, 0);
    ASSERT_GT(child, 0);
    // The run's folder is the TMPDIR it gives slic3r; both sides are compared as cleaned paths.
    const QString folder = QDir::cleanPath(run.runFolder());
    EXPECT_EQ(QString::fromUtf8(readBytes(log.path() + "/slic3r.tmpdir")).trimmed(), folder);
    EXPECT_TRUE(folder.startsWith(QDir::cleanPath(QDir::tempPath()) + "/Tolvex-")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/work"));
    EXPECT_TRUE(QFileInfo::exists(outputPath()));

    QElapsedTimer timer;
    timer.start();
    // stop() must end everything before it returns, and within two seconds, even though the fake
    // would otherwise wait 30 s.
    run.stop();
    EXPECT_LT(timer.elapsed(), 2000);
    // The fake script was our own child, so after stop() it is gone and has been waited for.
    EXPECT_NE(kill(slic3r, 0), 0);
    // The child is no child of ours: it may linger as a zombie of whoever adopted it.
    EXPECT_FALSE(processRunning(child));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(outputPath()));
    EXPECT_EQ(run.errorText(), QStringLiteral("Slicing was stopped."));
    // Makes sure the background sleep cannot outlive the test if stop() missed it.
    kill(child, SIGKILL);
}

TEST_F(Slic3rRun, RegistryFindsSlic3rByName)
{
    SlicerRegistry* registry = SlicerRegistry::instance();
    // Before a name is set, the current name is an unknown one: there is no slicer,
    // sliceAndConvert gives an empty string, and no slicer has been created.
    EXPECT_EQ(registry->currentName(), QStringLiteral("zazirizaza"));
    EXPECT_EQ(registry->currentSlicer(), nullptr);
    EXPECT_EQ(registry->sliceAndConvert({"a.stl"}, nullptr), QString());
    EXPECT_EQ(registry->slicerCount(), 0);

    registry->setCurrentName("slic3r");
    Slicer* slicer = registry->currentSlicer();
    ASSERT_NE(slicer, nullptr);
    EXPECT_EQ(slicer->name(), QStringLiteral("slic3r"));
    // Asking again returns the same instance, and the count stays at one.
    EXPECT_EQ(registry->currentSlicer(), slicer);
    EXPECT_EQ(registry->slicerCount(), 1);

    // Progress reaches the outer listener as "slicing".
    Recorder recorder;
    auto* slic3r = static_cast<SlicerSlic3r*>(slicer);
    // Before any slice call there is no outer listener, so this progress is dropped.
    slic3r->progress(40, {"x"});
    EXPECT_TRUE(recorder.reports.isEmpty());
    // slice() fails on an empty list, yet the recorder passed to it still becomes the listener
    // that later progress reaches.
    EXPECT_EQ(slic3r->slice({}, &recorder), QString());
    EXPECT_EQ(slic3r->lastError(), QStringLiteral("No models to slice."));
    slic3r->progress(40, {"x"});
    ASSERT_EQ(recorder.reports.size(), 1);
    EXPECT_EQ(recorder.stages, QStringList{"slicing"});
    EXPECT_EQ(recorder.reports.first().percent, 40);
    EXPECT_EQ(recorder.reports.first().messages, QStringList{"x"});
}

TEST_F(Slic3rRun, SliceToX3gKeepsPlatePositionsAndConvertsAfterTheEnd)
{
    useSolo();
    installFakeSlic3r();
    // In slow mode the fake writes its G1 line, waits 0.4 s and then appends "final marker". The
    // fake gpx writes "seen" only if the marker is already in its input, so a "seen" result shows
    // that conversion started after slic3r ended.
    qputenv("FAKE_SLIC3R_MODE", "slow");
    SlicerRegistry::instance()->setCurrentName("slic3r");
    Recorder recorder;
    const QString x3g = SlicerRegistry::instance()->sliceAndConvert({"/plate/A.stl", "/plate/B.stl"}, &recorder);
    auto* slicer = static_cast<SlicerSlic3r*>(SlicerRegistry::instance()->currentSlicer());
    ASSERT_FALSE(x3g.isEmpty()) << slicer->lastError().toStdString();
    EXPECT_EQ(readBytes(x3g), QByteArray("x3g bytes"));
    EXPECT_EQ(readBytes(log.path() + "/gpx.marker").trimmed(), QByteArray("seen"));
    EXPECT_TRUE(QFileInfo(x3g).fileName().startsWith("TolvexModels_"));

    const QStringList args = fakeArgs();
    // Ten lines: the working folder followed by nine arguments.
    ASSERT_EQ(args.size(), 10);
    const QString ini = tree.path() + "tools/slicer/slic3r/Configs/Vorn Solo/Vorn Solo.ini";
    // "--merge" and "--dont-arrange" come before the models, followed by the machine type's ini,
    // so the models keep their plate positions.
    EXPECT_EQ(args.mid(1, 7), (QStringList{"--no-gui", "--merge", "--dont-arrange", "/plate/A.stl", "/plate/B.stl",
                                           "--load", ini}));
    EXPECT_EQ(args.at(8), QStringLiteral("--output"));
    // The G-code goes to a generated file whose name starts like the X3G's.
    EXPECT_TRUE(QFileInfo(args.at(9)).fileName().startsWith("TolvexModels_"));
    EXPECT_TRUE(args.at(9).endsWith(".gcode"));
    EXPECT_FALSE(recorder.stages.isEmpty());
    EXPECT_EQ(recorder.reports.last().percent, 100);
}

TEST_F(Slic3rRun, SliceToX3gGivesNothingOnFailureStopNestingOrQuit)
{
    useSolo();
    installFakeSlic3r();
    SlicerSlic3r slicer;
    struct Case {
        const char* name;
        const char* slic3rMode;
        const char* gpxMode;
        QStringList files;
        std::function<void()> during;
        QString error;
    };
    // Starting as "unset" means a callback that never ran shows up as a mismatch rather than
    // passing as an empty result.
    QString nestedResult = "unset";
    QString nestedError;
    // An empty expected error accepts any non-empty message. The callbacks in "stop", "nested
    // call" and "quit" fire 150 ms into a sliceToX3g call, which the test relies on to process
    // events while it waits.
    const QList<Case> cases = {
        {"stop", "sleep", "ok", {"a.stl"}, [&] { slicer.stopSlicing(); }, "Slicing was stopped."},
        {"slic3r fails", "exit2", "ok", {"a.stl"}, nullptr,
         "Slic3r failed with exit code 2: Cannot find specified configuration file"},
        {"gpx fails", "ok", "fail", {"a.stl"}, nullptr, ""},
        {"empty list", "ok", "ok", {}, nullptr, "No models to slice."},
        {"nested call", "slow", "ok", {"a.stl"},
         [&] {
             // A second call made while the first is still running.
             nestedResult = slicer.sliceToX3g({"b.stl"}, nullptr);
             nestedError = slicer.lastError();
         },
         ""},
        {"quit", "sleep", "ok", {"a.stl"}, [] { QCoreApplication::quit(); }, "Slicing was stopped."},
    };
    for (const Case& c : cases) {
        qputenv("FAKE_SLIC3R_MODE", c.slic3rMode);
        qputenv("FAKE_GPX_MODE", c.gpxMode);
        if (c.during)
            QTimer::singleShot(150, c.during);
        QElapsedTimer timer;
        timer.start();
        const QString result = slicer.sliceToX3g(c.files, nullptr);
        // Each case must finish within 10 s, so stopping or quitting has to end the 30 s sleep
        // early.
        EXPECT_LT(timer.elapsed(), 10000) << c.name;
        if (QString::fromLatin1(c.name) == "nested call") {
            // The inner call is refused; the outer one completes.
            EXPECT_EQ(nestedResult, QString()) << c.name;
            EXPECT_EQ(nestedError, QStringLiteral("A slicing run is already in progress."));
            EXPECT_FALSE(result.isEmpty()) << slicer.lastError().toStdString();
            continue;
        }
        EXPECT_EQ(result, QString()) << c.name;
        if (c.error.isEmpty()) {
            EXPECT_FALSE(slicer.lastError().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(slicer.lastError(), c.error) << c.name;
        }
    }
    // No current type: nothing starts.
    MachineConfigRegistry::instance()->setCurrentType("none");
    EXPECT_EQ(slicer.sliceToX3g({"a.stl"}, nullptr), QString());
    EXPECT_EQ(slicer.lastError(), QStringLiteral("No machine type is selected."));
}
