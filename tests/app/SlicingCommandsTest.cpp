// Export, Setting and Print from the main window: guards, failures and the Slic3r print.
#include "PrinterTestSupport.h"
#include "ShellTestSupport.h"

#include "Folders.h"
#include "MachineConfigRegistry.h"
#include "PrintProgressPanel.h"
#include "PrettyJsonWriter.h"
#include "PrivateTemp.h"
#include "QtPrinters.h"
#include "ProgramRunner.h"
#include "SlicerProfile.h"
#include "SlicerRegistry.h"
#include "VornMachine.h"
#include "WorkspaceScene.h"
#include "workspace/qirrlichtwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <signal.h>
#include <functional>

namespace {

// Joins the name onto the fixture folder given at compile time as the string macro
// TOLVEX_APP_FIXTURES, e.g. "slic3r_fail.sh" becomes that folder followed by "/slic3r_fail.sh".
QString fixture(const QString& name)
{
    return QStringLiteral(TOLVEX_APP_FIXTURES) + "/" + name;
}

// Closes every modal window that comes up while the test runs and records it: a
// message box as "title|text", anything else by its class name.
class ModalWatcher : public QObject {
public:
    // Polling starts at construction, every 20 ms, so a watcher must exist before the action whose
    // windows it should catch; it only acts while an event loop runs, such as a modal exec() or
    // QTest::qWait.
    ModalWatcher()
    {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] {
            // Only the active modal widget is looked at, so one tick handles at most one window;
            // stacked modals are closed one per tick.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The four lists grow together, one entry per box, so index i of each describes
                // the same box; other windows add only to seen.
                seen << box->windowTitle() + "|" + box->text();
                icons << box->icon();
                buttonCounts << box->buttons().size();
                parents << box->parentWidget();
                // A box with a Close button is answered by clicking it, any other box is rejected;
                // either way its exec() returns.
                box->button(QMessageBox::Close) ? box->button(QMessageBox::Close)->click() : box->reject();
            } else {
                // Other modal windows, such as the run dialog, are recorded by class name and
                // closed.
                seen << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        timer.start();
    }
    QStringList seen;
    QList<QMessageBox::Icon> icons;
    QList<int> buttonCounts;
    QList<QWidget*> parents;
    // Owned by the watcher, so polling stops when a watcher goes out of scope at the end of its
    // block or loop pass.
    QTimer timer;
};

// Each test gets a tree with the machine, examples, media and tools folders, a shown window after
// postShowInit, and that window's scene.
class CommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        quietPrinterIo();
        // Replaces the empty tree from ShellTest::SetUp together with the registries, so it has to
        // come before the window is made.
        useTree({"machine", "examples", "media", "tools"});
        window = makeWindow();
        window->show();
        window->postShowInit();
        // The scene is reached through the view named irrlichtWidget; tests load and clear models
        // through it.
        scene = window->findChild<QIrrlichtWidget*>("irrlichtWidget")->scene();
        ASSERT_NE(scene, nullptr);
        // A profile left by an earlier test would make the checks that an action wrote no profile
        // fail wrongly.
        QFile::remove(profilePath());
    }
    void TearDown() override
    {
        // machineInstance is a global, so it is deleted and nulled here; it goes before the window
        // it signals, and the window before the simulator.
        delete machineInstance;
        machineInstance = nullptr;
        window.reset();
        sim.reset();
        // Puts the extra serial ports back to none and the slicer back to zazirizaza, so later
        // tests start from these.
        setExtraSerialPortsForTesting({});
        SlicerRegistry::instance()->setCurrentName("zazirizaza");
        ShellTest::TearDown();
    }
    // Where an export writes the slicer profile; tests check whether it exists or read it back.
    static QString profilePath() { return privateTempFilePath("vuviduvuri_new.config"); }
    void chooseSlicer(const char* name) { SlicerRegistry::instance()->setCurrentName(name); }
    void chooseType(const QString& type) { MachineConfigRegistry::instance()->setCurrentType(type); }
    void loadCube() { ASSERT_TRUE(scene->loadModel(tree->path() + "examples/cube.stl")); }
    void run(const char* action) { findAction(window.get(), action)->trigger(); }
    // Counts existing children with that object name, shown or not.
    int runDialogs() const { return window->findChildren<QDialog*>("GenerateGCodeFileDialog").size(); }
    // Any file already there is removed first, since QFile::copy does not overwrite; the copy gets
    // owner read, write and execute so the fixture can be run.
    void installProgram(const QString& fixtureName, const QString& relative)
    {
        QFile::remove(tree->path() + relative);
        QDir().mkpath(QFileInfo(tree->path() + relative).path());
        ASSERT_TRUE(QFile::copy(fixture(fixtureName), tree->path() + relative));
        QFile::setPermissions(tree->path() + relative, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void installSlic3r(const QString& fixtureName)
    {
        installProgram(fixtureName, "tools/slicer/slic3r/Windows/Slic3r/slic3r-console");
    }
    // A ready printer on a simulator that identifies as Vorn Duo.
    void connectPrinter()
    {
        // A one-millisecond turnaround keeps the simulated replies quick, so waits for the thread
        // stay short.
        psim::SimConfig config;
        config.turnaroundMs = 1;
        config.pid = 54292;
        sim = std::make_unique<SimHarness>("Vorn", config);
        ASSERT_TRUE(sim->started());
        machineInstance = new VornMachine();
        machineInstance->thread.setTiming(testPrinterTiming());
        // The thread reports the type it identified through updateMachineTypeFor, which sets the
        // window's machine type.
        QObject::connect(&machineInstance->thread, &VornMachineThread::updateMachineTypeFor, window.get(),
                         &MainWindow::updateMachineType);
        machineInstance->thread.start();
        // Up to 15 s for the thread to connect; the tests that call this go on only with a ready
        // printer.
        ASSERT_TRUE(waitFor([] { return machineInstance->thread.isReady(); }, 15000));
    }

    std::unique_ptr<TestWindow> window;
    WorkspaceScene* scene = nullptr;
    std::unique_ptr<SimHarness> sim;
};

} // namespace

// Each row runs one action under one slicer, plate and type and names the single box expected, or
// none; every row must also leave no run dialog and no profile file.
TEST_F(CommandsTest, GuardsStopBeforeAnythingRuns)
{
    enum Plate { Empty, Models };
    struct Row {
        const char* action;
        const char* slicer;
        Plate plate;
        const char* type;
        const char* box;
    };
    const char* noType = "Select Type of Device|No machine type is selected. Choose one under Device > Select Type "
                         "of Device.";
    const char* change = "Change Slicer|Tolvex integrated Slic3r only supports single extruder device, Please use "
                         "ZaziRizaza for dual extruder device.";
    const Row rows[] = {
        {"actionExport", "zazirizaza", Empty, "Vorn Duo", nullptr},
        {"actionExport_2", "slic3r", Empty, "Vorn Duo", nullptr},
        {"actionExport", "zazirizaza", Models, "Absent", noType},
        {"actionExport_2", "slic3r", Models, "Absent", noType},
        {"actionExport", "slic3r", Models, "Vorn Duo", change},
        {"actionSetting", "zazirizaza", Empty, "Vorn Duo", nullptr},
        {"actionMake", "zazirizaza", Models, "Absent", noType},
        {"actionSetting", "slic3r", Empty, "Absent", noType},
        {"actionMake", "slic3r", Empty, "Vorn Duo", change},
        // No printer: Print says nothing, whatever else holds.
        {"actionPrint", "zazirizaza", Models, "Vorn Duo", nullptr},
        {"actionPrint", "slic3r", Models, "Absent", nullptr},
        {"actionPrint", "zazirizaza", Empty, "Vorn Duo", nullptr},
    };
    // Each pass clears the plate and selects the dual type before loading, so the cube loads under
    // a known type; only then does the row's type take effect.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.action << " " << row.slicer << " plate " << row.plate << " "
                                        << row.type);
        scene->clear();
        chooseType("Vorn Duo");
        if (row.plate == Models)
            loadCube();
        chooseType(row.type);
        chooseSlicer(row.slicer);
        // A fresh watcher per row, so seen holds only this row's boxes; the 50 ms wait gives it
        // about two polls.
        ModalWatcher watcher;
        run(row.action);
        QTest::qWait(50);
        EXPECT_EQ(watcher.seen, row.box ? QStringList{QString::fromUtf8(row.box)} : QStringList());
        // Every box caught must be a warning with one button, parented to the main window; with no
        // box these checks do not run.
        for (int i = 0; i < watcher.icons.size(); ++i) {
            EXPECT_EQ(watcher.icons.at(i), QMessageBox::Warning);
            EXPECT_EQ(watcher.buttonCounts.at(i), 1);
            EXPECT_EQ(watcher.parents.at(i), window.get());
        }
        EXPECT_EQ(runDialogs(), 0);
        EXPECT_FALSE(QFileInfo::exists(profilePath()));
    }

    // A printer not yet connected: Print does nothing and queues nothing.
    machineInstance = new VornMachine();
    loadCube();
    chooseType("Vorn Duo");
    // machineInstance now holds a machine whose thread was never started: Print must emit no
    // processOnlinePrint and queue no codes for it; TearDown deletes it.
    for (const char* slicer : {"zazirizaza", "slic3r"}) {
        chooseSlicer(slicer);
        ModalWatcher watcher;
        QSignalSpy slicing(window.get(), &MainWindow::processOnlinePrint);
        run("actionPrint");
        QTest::qWait(50);
        EXPECT_TRUE(watcher.seen.isEmpty());
        EXPECT_EQ(slicing.count(), 0);
        EXPECT_TRUE(machineInstance->thread.queuedCodes().isEmpty());
    }
}

// With the bundle tool replaced by a failing fixture, Export stops with the packing box and opens
// no run dialog.
TEST_F(CommandsTest, PackingAndProfileFailuresAreReported)
{
    chooseType("Vorn Duo");
    loadCube();
    installProgram("mix_tool_fail.sh", "tools/mix_tools/Win7_32/vorn_mix_tool");
    {
        ModalWatcher watcher;
        run("actionExport");
        QTest::qWait(50);
        EXPECT_EQ(watcher.seen, QStringList{"Slicing|The models could not be packed for the slicer: the bundle tool "
                                            "failed with exit code 1"});
        EXPECT_EQ(runDialogs(), 0);
    }
    // Runs only where the build has a real bundle tool; removing the slicer config folder makes
    // packing succeed and profile preparation fail.
    if (QFileInfo::exists(TempAppTree::builtAppDir() + "tools/mix_tools/Win7_32/vorn_mix_tool")) {
        // A working bundle tool, but no base profile for the slicer.
        QFile::remove(tree->path() + "tools/mix_tools/Win7_32/vorn_mix_tool");
        ASSERT_TRUE(QFile::copy(TempAppTree::builtAppDir() + "tools/mix_tools/Win7_32/vorn_mix_tool",
                                tree->path() + "tools/mix_tools/Win7_32/vorn_mix_tool"));
        ASSERT_TRUE(QDir(slicerConfigDirPath()).removeRecursively());
        ModalWatcher watcher;
        QSignalSpy strip(window.get(), &MainWindow::processOnlinePrint);
        run("actionExport");
        QTest::qWait(50);
        // Exactly one box, and the size check below shows a reason follows the fixed prefix.
        ASSERT_EQ(watcher.seen.size(), 1);
        EXPECT_TRUE(watcher.seen.first().startsWith("Slicing|The slicer profile could not be prepared: "))
            << qPrintable(watcher.seen.first());
        EXPECT_GT(watcher.seen.first().size(), QString("Slicing|The slicer profile could not be prepared: ").size());
        EXPECT_EQ(runDialogs(), 0);
        // No progress code is emitted when the profile cannot be prepared.
        EXPECT_EQ(strip.count(), 0);
    }
}

// The box says why Slic3r gave no job, as the Slic3r Export does.
TEST_F(CommandsTest, Slic3rPrintWithoutAJobQueuesNothingAndSaysWhy)
{
    // The printer is connected first, so each case can check it stays Ready and gets nothing
    // queued.
    connectPrinter();
    chooseSlicer("slic3r");
    loadCube();
    const struct {
        const char* fixture; // null: no Slic3r anywhere
        const char* reason;
    } cases[] = {
        {"slic3r_fail.sh", "Slic3r failed with exit code 1."},
        {"slic3r_refuses.sh", "Slic3r failed with exit code 2: Invalid value for --layer-height"},
        {"slic3r_killed.sh", "Slic3r stopped unexpectedly: it was ended by signal 9 (Killed)."},
        {nullptr, "Slic3r could not be started: the program was not found"},
    };
    // PATH is saved so the not-found case can point it at a folder that does not exist and restore
    // it right after the action.
    const QByteArray path = qgetenv("PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // With no fixture, the program in the tree is removed and PATH leads nowhere, so no slic3r
        // can be found.
        if (c.fixture) {
            installSlic3r(c.fixture);
        } else {
            QFile::remove(tree->path() + "tools/slicer/slic3r/Windows/Slic3r/slic3r-console");
            qputenv("PATH", QFile::encodeName(tree->path() + "no-programs"));
        }
        ModalWatcher watcher;
        QSignalSpy codes(window.get(), &MainWindow::processOnlinePrint);
        // The box is shown and answered inside the action.
        run("actionPrint");
        // Restored before any check, so a failing expectation or assertion cannot leave PATH
        // broken for later cases.
        qputenv("PATH", path);
        EXPECT_EQ(watcher.seen, QStringList{QString("Print|Slic3r produced no print job: ") + c.reason +
                                            "\nNothing was sent to the printer."});
        // Exactly two codes from the window, Slicing when the run starts and PrintEnded when it
        // gives up; the printer stays Ready and Print is enabled again.
        ASSERT_EQ(codes.count(), 2);
        EXPECT_EQ(codes.at(0).at(0).toInt(), Slicing);
        EXPECT_EQ(codes.at(1).at(0).toInt(), PrintEnded);
        EXPECT_TRUE(machineInstance->thread.queuedCodes().isEmpty());
        EXPECT_EQ(machineInstance->thread.state(), Ready);
        EXPECT_TRUE(findAction(window.get(), "actionPrint")->isEnabled());
    }
}

// slic3r_slow.sh keeps running while the 600 ms timer fires inside the print action's run; the
// abort must end the run well under four seconds and the slicer process must be gone.
TEST_F(CommandsTest, Slic3rPrintAbortedFromTheStrip)
{
    installSlic3r("slic3r_slow.sh");
    connectPrinter();
    chooseSlicer("slic3r");
    loadCube();
    // The fixture writes its process id beside itself; the end reads it to check the process has
    // ended.
    const QString pidFile = tree->path() + "tools/slicer/slic3r/Windows/Slic3r/slic3r-console.pid";
    const QStringList locked = {"actionExport", "actionExport_2", "actionSetting", "actionMake", "actionPrint"};
    QMenu* slicerMenu = findMenu(window.get(), "menuSlicer");
    // The menu's state is saved so the end checks it is restored, not merely enabled.
    const bool slicerMenuBefore = slicerMenu->isEnabled();

    ModalWatcher watcher;
    QSignalSpy codes(window.get(), &MainWindow::processOnlinePrint);
    bool lockedDuringRun = false;
    int codesDuringRun = -1;
    // Runs within the print action's nested loop: it checks the lock, fires every locked action
    // anyway, counts the codes, then clicks the strip's abort.
    QTimer::singleShot(600, [&] {
        lockedDuringRun = !slicerMenu->isEnabled();
        for (const QString& name : locked)
            lockedDuringRun = lockedDuringRun && !findAction(window.get(), name)->isEnabled();
        // trigger() ignores the disabled state: the slots must refuse by themselves.
        for (const QString& name : locked)
            findAction(window.get(), name)->trigger();
        // Only the first Slicing code may be there; any locked action that got through would show
        // up as more codes or as a box.
        codesDuringRun = codes.count();
        window->printProgressPanel->findChild<QToolButton*>("tbAbort")->click();
    });
    QElapsedTimer clock;
    clock.start();
    run("actionPrint");
    // The action must return soon after the abort rather than wait for the slow slicer to finish.
    EXPECT_LT(clock.elapsed(), 4000);
    QTest::qWait(100);

    EXPECT_TRUE(lockedDuringRun);
    EXPECT_EQ(codesDuringRun, 1);
    EXPECT_TRUE(watcher.seen.isEmpty()) << qPrintable(watcher.seen.join("\n"));
    EXPECT_EQ(runDialogs(), 0);
    // The strip's abort asks the printer to cancel; no job was queued.
    EXPECT_FALSE(machineInstance->thread.queuedCodes().contains(PrintFile));
    for (const QString& name : locked)
        EXPECT_TRUE(findAction(window.get(), name)->isEnabled()) << qPrintable(name);
    EXPECT_EQ(slicerMenu->isEnabled(), slicerMenuBefore);

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text is trimmed to drop a trailing newline before conversion; toInt gives 0 for
    // unreadable text, which the next assertion rejects.
    const int pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    // kill with signal 0 only tests whether the process exists; a non-zero return means it is
    // gone.
    EXPECT_TRUE(waitFor([pid] { return ::kill(pid, 0) != 0; }, 2000)) << "slic3r still running";
}

namespace {

// Globals because a Qt message handler is a plain function; stripTrace is null except while one
// test records.
QStringList* stripTrace = nullptr;
QtMessageHandler previousHandler = nullptr;

// Messages of category tolvex.strip are captured only while stripTrace is set; everything else
// goes to the handler installed before, except debug messages, which are dropped.
void recordStrip(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (stripTrace && context.category && QByteArray(context.category) == "tolvex.strip") {
        stripTrace->append(text);
        return;
    }
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, text);
}

} // namespace

// After the action the run dialog is visible and the profile file already equals the active
// profile written as pretty JSON.
TEST_F(CommandsTest, OwnSlicerExportWritesTheProfileFirst)
{
    chooseType("Vorn Duo");
    loadCube();
    // The run dialog is modal itself; nothing else may come up.
    run("actionExport");
    const QList<QDialog*> dialogs = window->findChildren<QDialog*>("GenerateGCodeFileDialog");
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first()->isVisible());
    QByteArray expected;
    ASSERT_TRUE(prettyJsonText(activeSlicerProfile(), expected));
    QFile profile(profilePath());
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    EXPECT_EQ(profile.readAll(), expected);
    // A brace, a newline and four spaces before the first key show the indented form of the
    // written text.
    EXPECT_TRUE(expected.startsWith("{\n    \""));
    // Up to 30 s for the preview dialog; on failure the message lists every visible top-level
    // window as class, object name and title.
    const bool preview =
        waitFor([&] { return !window->findChildren<QDialog*>("PreviewInfoDialog").isEmpty(); }, 30000);
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w->metaObject()->className() + QString(":") + w->objectName() + ":" + w->windowTitle();
    EXPECT_TRUE(preview) << qPrintable(shown.join(", "));
}

namespace {

// Runs fn once on the first modal window that inherits className.
void whenModal(const char* className, const std::function<void(QWidget*)>& fn)
{
    // The timer has no parent and deletes itself after its one call; className is kept as a
    // pointer, so it must stay valid until a match, as the literals passed here do.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, className, fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(className))
            return;
        timer->stop();
        timer->deleteLater();
        fn(modal);
    });
    timer->start();
}

// Takes the fourth space-separated field and drops its first letter, e.g. "G1 X1 Y2 Z0.3 F900"
// gives 0.3.
double zOf(const QString& move)
{
    return move.section(' ', 3, 3).mid(1).toDouble();
}

} // namespace

TEST_F(CommandsTest, OwnSlicerExportHeatsToTheSavedTemperatureAfterTheFirstLayer)
{
    chooseType("Vorn Duo");
    loadCube();
    // A single extruder in use, so tool 0 is the only one the checks expect heated.
    ASSERT_EQ(scene->extruderUsage(), 1);

    // File > Setting: Advanced, Temperature, left and right at 195, Save.
    bool saved = false;
    // Registered before the action, since actionSetting runs the dialog modally and returns only
    // after Save.
    whenModal("GCodeGeneratorDialog", [&saved](QWidget* d) {
        d->findChild<QPushButton*>("pushButton_adva")->click();
        auto* tabs = d->findChild<QTabWidget*>("advSettings");
        tabs->setCurrentWidget(tabs->findChild<QWidget*>("tabTemp"));
        d->findChild<QSpinBox*>("sB_LTemp")->setValue(195);
        d->findChild<QSpinBox*>("sB_RTemp")->setValue(195);
        d->findChild<QPushButton*>("pushButton_Save")->click();
        saved = true;
    });
    run("actionSetting");
    ASSERT_TRUE(saved);

    // File > Export, then the result dialog's Export to a ".gcode" file.
    run("actionExport");
    // Up to 60 s for slicing to finish and the preview dialog to appear.
    ASSERT_TRUE(waitFor([&] { return !window->findChildren<QDialog*>("PreviewInfoDialog").isEmpty(); }, 60000));
    QTemporaryDir exportDir;
    const QString path = exportDir.path() + "/cube.gcode";
    // The path is typed into the name field and accept is invoked by name; this needs Qt's own
    // widget-based file dialog, whose line edit is called fileNameEdit.
    whenModal("QFileDialog", [path](QWidget* w) {
        w->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        QMetaObject::invokeMethod(w, "accept");
    });
    window->findChildren<QDialog*>("PreviewInfoDialog").first()->findChild<QPushButton*>("pbtExport")->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A trailing newline leaves an empty last line, which none of the checks below match.
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');

    // The machine's start heats tool 0 to the profile's first-layer 215; the saved 195
    // follows once the first layer is printed; the end switches it off.
    QStringList heating;
    int saved195 = -1;
    for (int i = 0; i < lines.size(); ++i) {
        // Collects every M104 and M109 line in order and remembers where the saved 195 is set for
        // tool 0.
        if (lines[i].startsWith("M104") || lines[i].startsWith("M109"))
            heating << lines[i];
        if (lines[i] == "M104 S195 T0")
            saved195 = i;
    }
    EXPECT_EQ(heating, QStringList({"M104 S215 T0", "M104 S195 T0", "M104 S0 T0"}));
    ASSERT_GT(saved195, 0);
    QString firstExtruding;
    for (const QString& line : lines) {
        // The first extruding move is a G1 whose sixth field starts with E, e.g. "G1 X1 Y2 Z0.3
        // F900 E0.5".
        if (line.startsWith("G1 ") && line.section(' ', 5, 5).startsWith('E')) {
            firstExtruding = line;
            break;
        }
    }
    ASSERT_FALSE(firstExtruding.isEmpty());
    QString before, after;
    // The nearest G1 before the 195 line must be at first-layer height and the nearest after it
    // higher, which places the change between the first and second layer.
    for (int i = saved195 - 1; i >= 0 && before.isEmpty(); --i)
        if (lines[i].startsWith("G1 "))
            before = lines[i];
    for (int i = saved195 + 1; i < lines.size() && after.isEmpty(); ++i)
        if (lines[i].startsWith("G1 "))
            after = lines[i];
    EXPECT_DOUBLE_EQ(zOf(before), zOf(firstExtruding)) << qPrintable(before);
    EXPECT_GT(zOf(after), zOf(firstExtruding)) << qPrintable(after);
}

// A print with the default slicer is followed through the strip's log lines: no dialog may show,
// the codes run from -1 to 0 with rising percents between, and the job file reaches the simulator
// byte for byte.
TEST_F(CommandsTest, OwnSlicerPrintShowsNoDialogAndDrivesTheStrip)
{
    connectPrinter();
    QObject::connect(&machineInstance->thread, &VornMachineThread::processOnlinePrint, window->printProgressPanel,
                     &PrintProgressPanel::processOnlinePrint);
    QObject::connect(&machineInstance->thread, &VornMachineThread::processOnlinePercent, window->printProgressPanel,
                     &PrintProgressPanel::processOnlinePercent);
    loadCube();
    QStringList trace;
    stripTrace = &trace;
    // The handler and the filter rule turn on info output of tolvex.strip, which recordStrip
    // diverts into trace.
    previousHandler = qInstallMessageHandler(recordStrip);
    QLoggingCategory::setFilterRules("tolvex.strip.info=true");

    ModalWatcher watcher;
    bool dialogSeen = false;
    QTimer spyTimer;
    // Every 10 ms any visible child dialog of the window sets dialogSeen, which then stays set.
    QObject::connect(&spyTimer, &QTimer::timeout, [&] {
        for (QDialog* d : window->findChildren<QDialog*>())
            dialogSeen = dialogSeen || d->isVisible();
    });
    spyTimer.start(10);
    run("actionPrint");
    // Ends once the strip logs code 0; the handler is taken out straight after, before any
    // assertion can return.
    const bool started = waitFor([&] { return trace.contains("code 0"); }, 60000);
    spyTimer.stop();
    qInstallMessageHandler(previousHandler);
    stripTrace = nullptr;

    ASSERT_TRUE(started) << qPrintable(trace.join(", ") + " / " + watcher.seen.join("\n"));
    EXPECT_FALSE(dialogSeen);
    EXPECT_TRUE(watcher.seen.isEmpty()) << qPrintable(watcher.seen.join("\n"));
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.first(), "code -1");
    int last = -1;
    int percents = 0;
    // Every line between the first entry and code 0 must be a percent, each larger than the one
    // before, e.g. percent 5, 12, 40.
    for (const QString& line : trace.mid(1, trace.indexOf("code 0") - 1)) {
        ASSERT_TRUE(line.startsWith("percent ")) << qPrintable(line);
        const int value = line.mid(8).toInt();
        EXPECT_GT(value, last);
        last = value;
        ++percents;
    }
    EXPECT_GT(percents, 0);

    // The whole job reaches the printer: the received actions are the job file.
    ASSERT_TRUE(waitFor([&] { return machineInstance->thread.state() == Ready; }, 60000));
    // Exactly one job folder in the private temp folder; its OnlinePrint.x3g holds the bytes the
    // printer should get.
    QStringList jobs = QDir(privateTempDirPath()).entryList({"job-*"}, QDir::Dirs);
    ASSERT_EQ(jobs.size(), 1);
    QFile job(privateTempDirPath() + jobs.first() + "/OnlinePrint.x3g");
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    const QByteArray expected = job.readAll();
    QByteArray received;
    // Rebuilds the received bytes from each action's payload, skipping actions marked dup, and is
    // done once as many bytes came as the job has.
    const auto receive = [&] {
        received.clear();
        for (const psim::ActionRecord& action : sim->sim().actions())
            if (!action.dup)
                received.append(reinterpret_cast<const char*>(action.payload.data()), int(action.payload.size()));
        return received.size() >= expected.size();
    };
    // The simulator may still be logging the last actions.
    waitFor(receive, 10000);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

// Slic3r on the dual type: the window emits only Slicing and then percents, the job is queued, and
// the printer thread reports PrintStarted before the test cancels.
TEST_F(CommandsTest, Slic3rPrintQueuesTheJobOnADualType)
{
    // The scripts install slic3r.
    ASSERT_FALSE(locateProgram(slic3rProgramDirPath(), "slic3r-console", "slic3r").isEmpty()) << "no slic3r";
    connectPrinter();
    chooseSlicer("slic3r");
    chooseType("Vorn Duo");
    loadCube();
    ModalWatcher watcher;
    QSignalSpy codes(window.get(), &MainWindow::processOnlinePrint);
    QSignalSpy percents(window.get(), &MainWindow::processOnlinePercent);
    // The printer thread emits; a spy would append to its list in that thread while this
    // one reads it, so the codes come over a queued connection instead.
    QObject receiver;
    QList<int> printerCodes;
    QObject::connect(&machineInstance->thread, &VornMachineThread::processOnlinePrint, &receiver,
                     [&printerCodes](int code) { printerCodes.append(code); }, Qt::QueuedConnection);
    run("actionPrint");
    EXPECT_TRUE(watcher.seen.isEmpty()) << qPrintable(watcher.seen.join("\n"));
    ASSERT_GE(codes.count(), 1);
    EXPECT_EQ(codes.first().at(0).toInt(), Slicing);
    // One code only from the window; the start of the print is reported by the printer thread
    // instead.
    EXPECT_EQ(codes.count(), 1);
    EXPECT_GT(percents.count(), 0);
    // The job was queued and starts printing.
    ASSERT_TRUE(waitFor([&] { return printerCodes.count() > 0; }, 20000));
    EXPECT_EQ(printerCodes.first(), PrintStarted);
    // Cancels and waits up to 20 s for Ready; the wait's result is not checked.
    machineInstance->cancelPrint();
    waitFor([] { return machineInstance->thread.state() == Ready; }, 20000);
}
