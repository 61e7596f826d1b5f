// The own-slicer dialogs with the real stand-ins, gpx and the simulated printer.
#include "DialogTestSupport.h"
#include "Folders.h"
#include "GCodeGeneratorDialog.h"
#include "GenerateGCodeFileDialog.h"
#include "PreviewInfoDialog.h"
#include "PrintProgressPanel.h"
#include "PrinterTestSupport.h"
#include "PrivateTemp.h"
#include "S3gDump.h"
#include "SimProtocol.h"
#include "SlicerProfile.h"
#include "VornMachine.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <cerrno>
#include <csignal>

namespace {

const QString kTwoCubes = QStringLiteral(TOLVEX_SOURCE_DIR "/tests/slicing/fixtures/two_cubes.zarth");

// Reads a JSON-lines file and returns one object per non-blank line. A line that is not a JSON
// object becomes an empty object.
QList<QJsonObject> records(const QString& path)
{
    QList<QJsonObject> out;
    for (const QByteArray& line : readBytes(path).split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

bool processGone(qint64 pid)
{
    // Signal 0 only tests existence. Only ESRCH counts as gone; EPERM means the process still
    // exists.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

QList<int> spied(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values << args.at(0).toInt();
    return values;
}

bool rising(const QList<int>& values)
{
    // Strictly rising: equal neighbours fail, while empty or single-element lists pass.
    for (int i = 1; i < values.size(); ++i)
        if (values[i] <= values[i - 1])
            return false;
    return true;
}

QString build153(const S3gDump& dump)
{
    // Returns the first dumped command with the "(153)" prefix, or an empty string; tests check
    // that it carries the job name.
    for (const QString& c : dump.commands)
        if (c.startsWith("(153)"))
            return c;
    return QString();
}

QStringList onlineJobs()
{
    QStringList jobs;
    // Searches recursively for every job file under the private temp folder; callers diff the
    // results before and after to find the new job.
    QDirIterator it(privateTempDirPath(), {"OnlinePrint.x3g"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        jobs << it.next();
    return jobs;
}

} // namespace

// ---- Kestrum

TEST(Kestrum, UsageRunsUntilTerminatedAndRecordsEachStart)
{
    // Run with no arguments, the program must exit with code 1 and print the usage line.
    const QString program = TempAppTree::builtAppDir() + "Kestrum";
    QProcess bare;
    bare.start(program, QStringList());
    ASSERT_TRUE(bare.waitForFinished(10000));
    EXPECT_EQ(bare.exitCode(), 1);
    EXPECT_EQ(bare.readAllStandardError(), "usage: Kestrum <file.gcode>\n");

    QTemporaryDir dir;
    const QString gcode = dir.path() + "/job.gcode";
    ASSERT_TRUE(writeBytes(gcode, "G1 X1 Y1 Z0.2 E1\nG1 X5 Y2 Z0.4 E2\n"));
    const QString record = dir.path() + "/record.jsonl";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVEX_PREVIEW_RECORD", record);
    // Two runs each append one start record with args, cwd and pid to the same file.
    for (int run = 0; run < 2; ++run) {
        QProcess viewer;
        viewer.setProcessEnvironment(env);
        viewer.setWorkingDirectory(dir.path());
        viewer.start(program, {gcode});
        ASSERT_TRUE(viewer.waitForStarted(5000));
        // It records its start once it is ready for the terminate.
        ASSERT_TRUE(waitUntil([&] { return records(record).size() == run + 1; }, 20000));
        // The program does not finish on its own and keeps running until terminated.
        EXPECT_FALSE(viewer.waitForFinished(1000));
        EXPECT_EQ(viewer.state(), QProcess::Running);
        viewer.terminate();
        ASSERT_TRUE(viewer.waitForFinished(5000));
        // Terminate must end it normally with exit code 0.
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(viewer.exitCode(), 0);
    }
    const QList<QJsonObject> starts = records(record);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[0]["args"].toArray(), QJsonArray({gcode}));
    // Canonical paths are compared because the temp path may pass through symlinks.
    EXPECT_EQ(QDir(starts[0]["cwd"].toString()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // Different pids show that the two records come from separate processes.
    EXPECT_NE(starts[0]["pid"].toInt(), starts[1]["pid"].toInt());
}

// ---- The result dialog with the real gpx and Kestrum

class ResultExternal : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        useMachine("Vorn Duo");
        ASSERT_TRUE(tree.copyPart("Kestrum"));
        raw = fakeDir() + "modes_2.gcode";
        ASSERT_TRUE(writeBytes(raw, "G1 X10 Y10 Z0.2 F900 E1\nG1 X20 Y10 Z0.2 F900 E2\nG1 X20 Y20 Z0.4 F900 E3\n"));
        record = fakeDir() + "preview.jsonl";
        // The variable is set before any dialog starts Kestrum, so the child inherits it; TearDown
        // unsets it.
        qputenv("TOLVEX_PREVIEW_RECORD", record.toLocal8Bit());
        // The global machine pointer refers to this fixture's machine and is cleared in TearDown
        // before that machine is destroyed.
        machineInstance = &machine;
    }
    void TearDown() override
    {
        machineInstance = nullptr;
        qunsetenv("TOLVEX_PREVIEW_RECORD");
        DialogFixture::TearDown();
    }
    PreviewInfoDialog* makeDialog()
    {
        // The job file is named "OnlinePrint" and the default export name is "plate", so each test
        // can tell which name reached the X3G.
        auto* d = new PreviewInfoDialog(true, &mainWindow);
        d->setStats(3, 0, 500);
        d->setStartEndGCode({"M136", "G21", "G90", "T0"}, {"M137"});
        d->setGCodeFile(QFileInfo(raw));
        d->setJobFile(QFileInfo("OnlinePrint"));
        d->setDefaultName("plate");
        return d;
    }

    QWidget mainWindow;
    VornMachine machine;
    QString raw;
    QString record;
};

TEST_F(ResultExternal, PrintAndExportGiveValidX3gNamedAfterTheirFiles)
{
    QPointer<PreviewInfoDialog> d = makeDialog();
    d->findChild<QPushButton*>("pbtPrint")->click();
    // Print queues exactly one PrintFile request; its path is the converted X3G.
    ASSERT_EQ(machine.thread.queuedCodes(), QList<int>({PrintFile}));
    const QString queued = machine.thread.queuedPaths().value(0);
    S3gDump dump = dumpX3g(queued);
    EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();
    EXPECT_TRUE(build153(dump).contains("OnlinePrint")) << build153(dump).toStdString();

    const QString target = fakeDir() + "plate.x3g";
    // The export must carry the target file's name "plate", not the job name.
    ASSERT_TRUE(d->exportX3g(target));
    dump = dumpX3g(target);
    EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();
    EXPECT_TRUE(build153(dump).contains("plate")) << build153(dump).toStdString();
    EXPECT_FALSE(build153(dump).contains("OnlinePrint"));
    EXPECT_TRUE(openMessageBoxes().isEmpty());
    // The dialog is deleted explicitly; it would otherwise live as long as `mainWindow`.
    delete d;
}

TEST_F(ResultExternal, PreviewStartsKestrumOnceOnTheRawFileAndEndsWithTheDialog)
{
    QPointer<PreviewInfoDialog> d = makeDialog();
    d->show();
    auto* preview = d->findChild<QPushButton*>("pbtPreview");
    preview->click();
    ASSERT_TRUE(waitUntil([&] { return records(record).size() == 1; }));
    // The second click must not start another viewer. The pause and event pass give a wrong second
    // start time to be recorded.
    preview->click();
    QThread::msleep(300);
    QApplication::processEvents();
    const QList<QJsonObject> starts = records(record);
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0]["args"].toArray(), QJsonArray({QFileInfo(raw).absoluteFilePath()}));
    const qint64 pid = starts[0]["pid"].toInt();
    EXPECT_FALSE(processGone(pid));
    d->close();
    // Closing deletes the dialog, and the viewer process must end with it.
    ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(openMessageBoxes().isEmpty());
}

// ---- Direct print end to end

TEST_F(DialogFixture, DirectPrintSlicesConvertsAndStreamsToTheSimulatedPrinter)
{
    quietPrinterIo();
    ASSERT_TRUE(tree.copyPart("tools/slicer/zazirizaza/Win7_32"));
    useMachine("Vorn Duo");
    psim::SimConfig config;
    // A simulated two-tool printer is started, and the machine thread's signals are recorded.
    config.pid = 0xD414;
    config.tools = 2;
    SimHarness harness(QStringLiteral("Vorn"), config);
    ASSERT_TRUE(harness.started());

    QWidget mainWindow;
    auto* panel = new PrintProgressPanel(&mainWindow);
    // The panel only needs to exist under the main window.
    Q_UNUSED(panel);
    auto machine = std::make_unique<VornMachine>();
    machineInstance = machine.get();
    QList<int> threadCodes;
    QList<int> threadPercents;
    QObject receiver;
    QObject::connect(&machine->thread, &VornMachineThread::processOnlinePrint, &receiver,
                     [&](int v) { threadCodes << v; });
    QObject::connect(&machine->thread, &VornMachineThread::processOnlinePercent, &receiver,
                     [&](int v) { threadPercents << v; });
    machine->thread.start();
    // Slicing starts only once the machine thread reports Ready.
    ASSERT_TRUE(waitUntil([&] { return machine->thread.state() == Ready; }, 20000));

    // The shell's order: a hidden settings dialog makes the effective profile, then the
    // hidden run dialog slices and the hidden result dialog queues the job.
    QPointer<GCodeGeneratorDialog> settings = new GCodeGeneratorDialog(2, &mainWindow);
    ASSERT_TRUE(settings->saveProfile()) << settings->lastError().toStdString();
    const QStringList start = settings->startSequence();
    const QStringList end = settings->endSequence();
    delete settings;
    ASSERT_FALSE(start.isEmpty());

    QPointer<GenerateGCodeFileDialog> run = new GenerateGCodeFileDialog(kTwoCubes, &mainWindow);
    run->setWindowFlags(run->windowFlags() | Qt::FramelessWindowHint);
    run->setProfilePath(privateTempFilePath(kEffectiveProfileName));
    run->setStartGCode(start);
    run->setEndGCode(end);
    run->setMachineConnected(true);
    run->setOnlinePrint(true);
    QSignalSpy runCodes(run.data(), &GenerateGCodeFileDialog::processOnlinePrint);
    QSignalSpy runPercents(run.data(), &GenerateGCodeFileDialog::processOnlinePercent);
    // Records whether any top-level QDialog ever became visible during the run; the whole chain is
    // expected to stay hidden.
    bool anyVisible = false;
    auto watch = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            anyVisible = anyVisible || (w->isVisible() && w->inherits("QDialog"));
    };
    const QStringList jobsBefore = onlineJobs();
    ASSERT_TRUE(run->startSlicing());
    ASSERT_TRUE(waitUntil([&] {
        watch();
        return threadCodes.contains(PrintEnded);
    }, 120000)) << openMessageTexts().join('\n').toStdString();
    QApplication::processEvents();
    // Deferred deletes are flushed so that dialogs removed with deleteLater are gone before the
    // null checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(anyVisible);
    EXPECT_TRUE(openMessageBoxes().isEmpty()) << openMessageTexts().join('\n').toStdString();
    // The run dialog emits exactly one code, -1.
    EXPECT_EQ(spied(runCodes), QList<int>({-1}));
    EXPECT_FALSE(runPercents.isEmpty());
    EXPECT_TRUE(rising(spied(runPercents)));
    EXPECT_EQ(threadCodes.value(0), PrintStarted);
    EXPECT_EQ(threadCodes.last(), PrintEnded);
    EXPECT_TRUE(rising(threadPercents));
    EXPECT_TRUE(run.isNull());
    EXPECT_TRUE(mainWindow.findChildren<PreviewInfoDialog*>().isEmpty());

    // The job the printer received is the queued X3G, command for command.
    QStringList jobs = onlineJobs();
    // Jobs left by earlier runs are dropped so that only this run's job remains.
    for (const QString& old : jobsBefore)
        jobs.removeAll(old);
    ASSERT_EQ(jobs.size(), 1);
    const QByteArray x3g = readBytes(jobs[0]);
    std::vector<psim::Bytes> expected;
    // Only commands whose first byte is at least 0x80 are expected among the simulator's actions,
    // converted with `sentForm`.
    for (const psim::Bytes& command : psim::splitX3G(toBytes(x3g)))
        if (command[0] >= 0x80)
            expected.push_back(psim::sentForm(command));
    std::vector<psim::Bytes> received;
    for (const psim::ActionRecord& a : harness.sim().actions())
        received.push_back(a.payload);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(build153(dumpX3g(jobs[0])).contains("OnlinePrint"));

    // The machine is destroyed inside the test, then the global pointer is cleared.
    machine.reset();
    machineInstance = nullptr;
}
