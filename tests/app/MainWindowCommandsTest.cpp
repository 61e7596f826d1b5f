// The main window's model, view and mode commands and the About box, on the real
// window and scene (null driver).
#include "ShellTestSupport.h"

#include "../workspace/WorkspaceTestSupport.h"

#include "AboutDialog.h"
#include "CameraViewMode.h"
#include "FileNameRequest.h"
#include "Folders.h"
#include "TolvexCamera.h"
#include "WorkspaceScene.h"
#include "workspace/qirrlichtwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QtTest/QTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers every message box that opens and records it.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        // A modal box runs its own nested event loop, so this timer still fires while the command
        // that opened the box is blocked inside exec(). Each box found is recorded and closed with
        // Ok, which lets the command go on.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                titles << box->windowTitle();
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(5);
    }
    // Filled in the order the boxes appeared, so titles[i] and texts[i] belong to the same box.
    QStringList titles;
    QStringList texts;

private:
    // Declared after the lists so it is destroyed first, which stops the callbacks before the
    // lists they write to go away.
    QTimer timer;
};

// One record per file dialog the window asked for, holding the arguments it passed in.
struct FileAsk {
    QString title, folder, filter;
};

// Makes the protected dropEvent callable, so a drop can be delivered straight to the window
// without a real drag.
class DropWindow : public TestWindow {
public:
    using MainWindow::dropEvent;
};

} // namespace

class CommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useTree({"media", "examples"});
        window = std::make_unique<DropWindow>();
        window->postShowInit();
        // The scene behind the central widget is the one the commands act on, so checks on it show
        // what each command did.
        scene = window->findChild<QIrrlichtWidget*>()->scene();
        ASSERT_NE(scene, nullptr);
        // Stands in for the open dialog. Each request is logged in asks and gets the next queued
        // answer, or an empty string once the queue is empty, which the commands handle as a
        // cancel.
        setOpenFileNameFunction([this](QWidget*, const QString& title, const QString& folder, const QString& filter) {
            asks.push_back({title, folder, filter});
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        // The save dialog shares the same log and answer queue, so a test can queue paths for
        // either kind.
        setSaveFileNameFunction([this](QWidget*, const QString& title, const QString& folder, const QString& filter) {
            asks.push_back({title, folder, filter});
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The dialog functions capture this fixture, so they are cleared before it goes away; a
        // later dialog request would otherwise call into a destroyed object.
        setOpenFileNameFunction({});
        setSaveFileNameFunction({});
        window.reset();
        ShellTest::TearDown();
    }
    using Way = std::pair<const char*, std::function<void(const QString&)>>;
    // File > Open, File > Add and a drop on the window, each of one path.
    std::vector<Way> waysToOpen()
    {
        // Open and Add queue the path as the single dialog answer and then trigger their action.
        // Drop builds a one-URL drop at (10, 10) and hands it to dropEvent, with no dialog
        // involved.
        return {
            {"Open", [this](const QString& path) { answers = QStringList{path}; trigger("actionOpen"); }},
            {"Add", [this](const QString& path) { answers = QStringList{path}; trigger("actionAdd"); }},
            {"Drop", [this](const QString& path) {
                 QMimeData data;
                 data.setUrls({QUrl::fromLocalFile(path)});
                 QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 window->dropEvent(&drop);
             }},
        };
    }
    void trigger(const char* action)
    {
        QAction* a = findAction(window.get(), action);
        // An ASSERT here only leaves this helper, but the failure still marks the test and names
        // the missing action.
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // Writes an axis-aligned box from (x0, 0, 0) to (x0 + 10, 10, 10), binary unless ascii is set,
    // and returns its absolute path. For example, cube("b.stl", 20) spans X 20 to 30, apart from a
    // box at the default 0.
    QString cube(const QString& relative, float x0 = 0, bool ascii = false)
    {
        const auto facets = boxFacets({x0, 0, 0}, {x0 + 10, 10, 10});
        tree->writeFile(relative, ascii ? asciiStl(facets) : binaryStl(facets));
        return tree->path() + relative;
    }
    // The text starts like an ASCII STL but holds no facet, so it reads as no mesh.
    QString unreadable(const QString& relative)
    {
        tree->writeFile(relative, "solid nothing here\n");
        return tree->path() + relative;
    }
    QStringList recent() const { return QSettings().value("recentFileList").toStringList(); }

    std::unique_ptr<DropWindow> window;
    // Points into the window's widget and is valid only while window is alive.
    WorkspaceScene* scene = nullptr;
    std::vector<FileAsk> asks;
    QStringList answers;
};

TEST_F(CommandsTest, AddAsksInTheLastFolderAndRemembersTheChoice)
{
    QSettings().setValue("lastOpenDir", tree->path() + "models");
    const QString gear = cube("parts/gear.stl");
    for (const char* action : {"actionAdd", "actionAdd_2"}) {
        SCOPED_TRACE(action);
        // Reset on every pass because the previous pass moved the stored folder to parts.
        QSettings().setValue("lastOpenDir", tree->path() + "models");
        asks.clear();
        const int before = scene->modelCount();
        answers = QStringList{gear};
        // The dialog answers with parts/gear.stl, so the stored folder becomes tree + "parts" and
        // the file heads the recent list.
        trigger(action);
        ASSERT_EQ(asks.size(), 1u);
        EXPECT_EQ(asks[0].title, "Open Mesh file");
        EXPECT_EQ(asks[0].folder, tree->path() + "models");
        EXPECT_EQ(asks[0].filter, "Mesh Files(*.stl)");
        EXPECT_EQ(QSettings().value("lastOpenDir").toString(), tree->path() + "parts");
        EXPECT_EQ(scene->modelCount(), before + 1);
        EXPECT_EQ(recent().value(0), gear);

        // Cancel changes nothing.
        trigger(action);
        // The queue is empty at this point, so the dialog returned nothing, and both the model
        // count and the stored folder stay as they were.
        EXPECT_EQ(scene->modelCount(), before + 1);
        EXPECT_EQ(QSettings().value("lastOpenDir").toString(), tree->path() + "parts");
    }
    QSettings().remove("lastOpenDir");
    trigger("actionAdd");
    // With no stored folder, the dialog starts in the current directory.
    EXPECT_EQ(asks.back().folder, ".");
}

TEST_F(CommandsTest, OpenClearsFirstAndUnreadableFilesAreReported)
{
    BoxAnswerer boxes;
    scene->loadModel(cube("a.stl"));
    scene->loadModel(cube("b.stl", 20));
    trigger("actionOpen"); // cancelled
    // Open empties the scene before asking, so even a cancelled Open leaves neither of the two
    // directly loaded models.
    EXPECT_EQ(scene->modelCount(), 0);

    // An ASCII file opens as well, with no message box.
    answers = QStringList{cube("c.stl", 0, true)};
    trigger("actionOpen");
    EXPECT_EQ(scene->modelCount(), 1);
    EXPECT_TRUE(boxes.texts.isEmpty());

    // Damaged binary files: the header declares more facets than the file holds.
    tree->writeFile("broken/fragment.stl", binaryStl(stripFacets(10), "fixture", 200344));
    tree->writeFile("broken/nothing.stl", binaryStl(stripFacets(5), "fixture", 1000000));
    const QStringList before = recent();
    for (const QString& bad : {unreadable("broken/bad.stl"), tree->path() + "broken/fragment.stl",
                               tree->path() + "broken/nothing.stl"}) {
        SCOPED_TRACE(bad.toStdString());
        boxes.texts.clear();
        boxes.titles.clear();
        // New empties the scene, so each damaged file is tried from zero models.
        trigger("actionNew");
        answers = QStringList{bad};
        trigger("actionOpen");
        EXPECT_EQ(scene->modelCount(), 0);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.titles[0], "Open Mesh file");
        EXPECT_EQ(boxes.texts[0], QString("Could not read a mesh from %1.").arg(bad));
        // The folder is remembered from the dialog's answer even though the load failed.
        EXPECT_EQ(QSettings().value("lastOpenDir").toString(), tree->path() + "broken");
        EXPECT_EQ(recent(), before); // a file that did not load is no recent file
    }

    // A model loaded straight into the scene is also removed by New.
    scene->loadModel(cube("d.stl"));
    trigger("actionNew");
    EXPECT_EQ(scene->modelCount(), 0);
}

TEST_F(CommandsTest, CornersThatAreNoFiniteNumbersAreNoMesh)
{
    BoxAnswerer boxes;
    const QString good = cube("good.stl");
    auto facets = boxFacets({0, 0, 0}, {10, 10, 10});
    // One NaN coordinate in one corner of one facet is enough. The inf file below differs only in
    // that value and in being ASCII.
    facets[3][2].Z = std::numeric_limits<float>::quiet_NaN();
    tree->writeFile("nan.stl", binaryStl(facets));
    facets[3][2].Z = -std::numeric_limits<float>::infinity();
    tree->writeFile("inf.stl", asciiStl(facets));
    const QStringList bad = {tree->path() + "nan.stl", tree->path() + "inf.stl"};
    // Both additions happen before any refusal, so the list starts with good, followed by the NaN
    // file at index 1.
    window->addRecentFile(bad[0]); // listed before such files were refused
    window->addRecentFile(good);
    const QStringList before = recent();
    QMenu* recentMenu = findMenu(window.get(), "menuRecent");
    ASSERT_NE(recentMenu, nullptr);

    const std::vector<Way> ways = waysToOpen();
    for (const auto& way : ways) {
        for (const QString& path : bad) {
            SCOPED_TRACE(std::string(way.first) + " " + path.toStdString());
            scene->clear();
            scene->loadModel(good);
            boxes.texts.clear();
            way.second(path);
            // Open clears the scene first, while Add and Drop keep the good model already loaded.
            EXPECT_EQ(scene->modelCount(), way.first == std::string("Open") ? 0 : 1);
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_EQ(boxes.texts[0], QString("Could not read a mesh from %1.").arg(path));
            // A refused file neither enters the list nor moves the entries already in it.
            EXPECT_EQ(recent(), before);
        }
    }
    boxes.texts.clear();
    // Index 1 because good was added last and so heads the menu.
    QAction* nanEntry = recentMenu->actions().at(1);
    ASSERT_EQ(nanEntry->data().toString(), bad[0]);
    nanEntry->trigger();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QString("Could not read a mesh from %1.").arg(bad[0]));
    EXPECT_EQ(recent(), before);
}

// Opening a named pipe would wait for a writer. A writer that gets in with O_NONBLOCK
// finds a reader waiting there: that is the fault, and it also lets the reader go on.
class PipeWatch {
public:
    // The thread keeps retrying a write-only, non-blocking open of the pipe until told to stop. On
    // a FIFO such an open fails while no reader has it open, so a success means some code is
    // holding the pipe open for reading.
    explicit PipeWatch(const QString& path)
        : thread([this, name = QFile::encodeName(path)] {
            while (!done) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    readerWaited = true;
                    ::close(fd);
                }
                std::this_thread::yield();
            }
        })
    {
    }
    // Stops and joins the thread, so no open attempt outlives the scope the watch was made in.
    ~PipeWatch()
    {
        done = true;
        thread.join();
    }
    // Written by the watcher thread and read by the test thread, hence atomic.
    std::atomic<bool> readerWaited{false};

private:
    std::atomic<bool> done{false};
    // Declared last so that done and readerWaited are initialised before the thread starts reading
    // them.
    std::thread thread;
};

TEST_F(CommandsTest, APathThatIsNoRegularFileIsRefusedWithoutOpeningIt)
{
    BoxAnswerer boxes;
    const QString good = cube("good.stl");
    const QString pipe = tree->path() + "pipe.stl";
    // The FIFO, the bound socket file and /dev/zero are three paths that exist but are not regular
    // files.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socketPath = tree->path() + "socket.stl";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy stops within sun_path and always ends the copy with a terminator.
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    window->addRecentFile(good);
    QMenu* recentMenu = findMenu(window.get(), "menuRecent");
    ASSERT_NE(recentMenu, nullptr);

    std::vector<Way> ways = waysToOpen();
    // Adding path before good puts path at index 1 of the Recent menu, which is the entry
    // triggered.
    ways.emplace_back("Recent", [&](const QString& path) {
        window->addRecentFile(path); // listed while it was a file
        window->addRecentFile(good);
        recentMenu->actions().at(1)->trigger();
    });
    for (const auto& way : ways) {
        for (const QString& path : {pipe, socketPath, QStringLiteral("/dev/zero")}) {
            SCOPED_TRACE(std::string(way.first) + " " + path.toStdString());
            if (way.first == std::string("Drop") && !path.endsWith(".stl"))
                continue; // a drop carries STL names only
            scene->clear();
            scene->loadModel(good);
            boxes.texts.clear();
            {
                // The watch lives only around one attempt and always watches the FIFO, whatever
                // path is tried, so any open of the FIFO during the attempt is caught.
                PipeWatch watch(pipe);
                way.second(path);
                EXPECT_FALSE(watch.readerWaited);
            }
            EXPECT_EQ(scene->modelCount(), way.first == std::string("Open") ? 0 : 1);
            ASSERT_EQ(boxes.texts.size(), 1);
            EXPECT_EQ(boxes.texts[0], QString("Could not read a mesh from %1.").arg(path));
            // good stays first, because the refused path neither replaces it nor moves ahead of
            // it.
            EXPECT_EQ(recent().value(0), good);
        }
    }
    ::close(listener);
}

TEST_F(CommandsTest, ExamplesAndRecentEntries)
{
    BoxAnswerer boxes;
    QMenu* examples = findMenu(window.get(), "menuExamples");
    ASSERT_NE(examples, nullptr);
    QAction* cubeEntry = nullptr;
    // The entry is found by its visible text, which is the file name without its folder.
    for (QAction* a : examples->actions())
        if (a->text() == "cube.stl")
            cubeEntry = a;
    ASSERT_NE(cubeEntry, nullptr);
    cubeEntry->trigger();
    EXPECT_EQ(scene->modelCount(), 1);
    const QString cubePath = examplesDirPath() + "cube.stl";
    // Opening an example records its full path in the recent list, while the menu shows just the
    // file name.
    EXPECT_EQ(recent().value(0), cubePath);
    QMenu* recentMenu = findMenu(window.get(), "menuRecent");
    ASSERT_FALSE(recentMenu->actions().isEmpty());
    EXPECT_EQ(recentMenu->actions().at(0)->text(), "cube.stl");
    EXPECT_EQ(recentMenu->actions().at(0)->data().toString(), cubePath);

    // A Recent entry whose file is gone.
    const QString gone = cube("gone/old.stl");
    window->addRecentFile(gone);
    window->addRecentFile(cubePath);
    // Removed only after it was listed, so the menu holds an entry whose file no longer exists.
    QFile::remove(gone);
    QAction* goneEntry = recentMenu->actions().at(1);
    ASSERT_EQ(goneEntry->data().toString(), gone);
    goneEntry->trigger();
    // A Recent entry adds rather than replaces, so the failure leaves the one example model in
    // place.
    EXPECT_EQ(scene->modelCount(), 1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0], QString("Could not read a mesh from %1.").arg(gone));
    EXPECT_EQ(recent().mid(0, 2), QStringList({cubePath, gone})); // left where it was

    recentMenu->actions().at(0)->trigger(); // the example again
    // Choosing the example again loads a second copy next to the first.
    EXPECT_EQ(scene->modelCount(), 2);
}

TEST_F(CommandsTest, DropAddsTheFirstStlOnly)
{
    const QList<QUrl> urls = {QUrl::fromLocalFile(cube("d/one.stl")), QUrl::fromLocalFile(cube("d/two.stl")),
                              QUrl::fromLocalFile(cube("d/three.stl"))};
    QMimeData data;
    data.setUrls(urls);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Three STL URLs are dropped, yet only one.stl is loaded and listed.
    window->dropEvent(&drop);
    EXPECT_EQ(scene->modelCount(), 1);
    EXPECT_EQ(recent().value(0), tree->path() + "d/one.stl");

    QMimeData none;
    tree->writeFile("d/notes.txt", "x");
    none.setUrls({QUrl::fromLocalFile(tree->path() + "d/notes.txt")});
    QDropEvent other(QPointF(10, 10), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    // A drop without any STL name loads nothing.
    window->dropEvent(&other);
    EXPECT_EQ(scene->modelCount(), 1);
}

TEST_F(CommandsTest, SaveWritesTheSelectionOrAllAndReportsFailures)
{
    BoxAnswerer boxes;
    // a.stl is ASCII and starts at X 5, so its coordinates can be checked after saving.
    const QString source = cube("src/a.stl", 5, true);
    ASSERT_TRUE(scene->loadModel(source));
    ASSERT_TRUE(scene->loadModel(cube("src/b.stl", 60)));
    ASSERT_TRUE(scene->loadModel(cube("src/c.stl", -60)));

    answers = QStringList{tree->path() + "all.stl"};
    trigger("actionSave");
    EXPECT_EQ(asks.back().title, "Save Mesh file");
    EXPECT_EQ(asks.back().folder, ".");
    EXPECT_EQ(asks.back().filter, "Mesh Files(*.stl)");
    // Each box has 12 facets, so three models give 36 when none is selected and all are written.
    EXPECT_EQ(readStlFacets(tree->path() + "all.stl").size(), 36u);

    // Two of three: select both, then load the third, which comes in unselected.
    scene->clear();
    ASSERT_TRUE(scene->loadModel(source));
    ASSERT_TRUE(scene->loadModel(cube("src/b.stl", 60)));
    scene->selectAll();
    ASSERT_TRUE(scene->loadModel(cube("src/c.stl", -60))); // loaded unselected
    ASSERT_EQ(scene->selectedCount(), 2);
    answers = QStringList{tree->path() + "two.stl"};
    trigger("actionSave");
    const std::vector<Facet> two = readStlFacets(tree->path() + "two.stl");
    // Two selected models of 12 facets each give 24; the unselected third is left out.
    ASSERT_EQ(two.size(), 24u);
    // The first model comes back in the file's own frame: X from 5 to 15.
    for (size_t i = 0; i < 12; ++i)
        for (const auto& v : two[i]) {
            // The 1e-3 margin allows for float rounding on the way back to the file's own frame.
            EXPECT_GE(v.X, 5 - 1e-3);
            EXPECT_LE(v.X, 15 + 1e-3);
        }

    const QString missing = tree->path() + "no/such/folder/out.stl";
    answers = QStringList{missing};
    trigger("actionSave");
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.titles[0], "Save Mesh file");
    // The message ends with the system's text for a failed open of a path in a missing folder.
    EXPECT_EQ(boxes.texts[0], QString("Could not save the models to %1: No such file or directory").arg(missing));

    trigger("actionSave"); // cancelled
    // A cancelled save writes nothing and shows no further box.
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(CommandsTest, EditCommandsChangeModelsAndSelection)
{
    scene->loadModel(cube("a.stl"));
    scene->loadModel(cube("b.stl", 30));
    trigger("actionSelect_All");
    EXPECT_EQ(scene->selectedCount(), 2);
    trigger("actionDuplicate");
    // Duplicate copies each of the two selected models, giving four.
    EXPECT_EQ(scene->modelCount(), 4);
    trigger("actionDeselect_All");
    EXPECT_EQ(scene->selectedCount(), 0);
    trigger("actionSelect_All");
    trigger("actionDelete");
    EXPECT_EQ(scene->modelCount(), 0);
    EXPECT_EQ(scene->selectedCount(), 0);
}

TEST_F(CommandsTest, ModeButtons)
{
    const QList<QAction*> bar = window->findChild<QToolBar*>("mainToolBar")->actions();
    // Indices 4 to 8 are tool bar positions; index 3 is the separator after the first three
    // buttons.
    const struct {
        const char* action;
        WorkspaceMode mode;
        int index;
    } rows[] = {{"actionView", WorkspaceMode::View, 4},   {"actionMove", WorkspaceMode::Move, 5},
                {"actionScale", WorkspaceMode::Scale, 6}, {"actionTurn", WorkspaceMode::Turn, 7},
                {"actionObject", WorkspaceMode::Object, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        trigger(row.action);
        EXPECT_EQ(scene->mode(), row.mode);
        // Exactly one button, the one just chosen, is checked after each mode change.
        for (int i = 0; i < bar.size(); ++i)
            EXPECT_EQ(bar.at(i)->isChecked(), i == row.index) << i;
    }

    QAction* move = findAction(window.get(), "actionMove");
    // A checked checkable action unchecks itself when triggered, so Move staying checked after the
    // second trigger shows that the window checks it again.
    trigger("actionMove");
    trigger("actionMove");
    EXPECT_TRUE(move->isChecked());
    EXPECT_EQ(scene->mode(), WorkspaceMode::Move);

    // A second Move would reset the group's move reference.
    TqModelNodeDecorator* a = nullptr;
    scene->loadModel(cube("a.stl"));
    scene->loadModel(cube("b.stl", 30));
    a = scene->model(0);
    scene->selectAll();
    scene->moveSelectedTo({0, 5, 0});
    // Taken after a move of the selection; triggering Move again must leave it unchanged.
    const vector3df reference = scene->moveReferenceValue();
    trigger("actionMove");
    EXPECT_TRUE(near3(scene->moveReferenceValue(), reference));
    (void)a;

    trigger("actionView");
    EXPECT_FALSE(move->isChecked());
    // View takes the check from Move and leaves Add unchecked.
    EXPECT_FALSE(findAction(window.get(), "actionAdd")->isChecked());
    EXPECT_TRUE(findAction(window.get(), "actionView")->isChecked());
}

TEST_F(CommandsTest, ViewShortcutsMoveTheCamera)
{
    window->show();
    window->activateWindow();
    // Shortcuts only reach an active window, so the test waits until the window is activated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        Qt::Key key;
        int view;
    } rows[] = {{Qt::Key_2, 1}, {Qt::Key_1, 0}, {Qt::Key_3, 3}, {Qt::Key_4, 5}};
    // The keys come in an order where each press changes the view from the one before.
    for (const auto& row : rows) {
        QTest::keyClick(window.get(), row.key, Qt::ControlModifier);
        EXPECT_EQ(scene->cameraAnimator()->viewMode(), row.view) << row.key;
    }
}

TEST_F(CommandsTest, AboutShowsOneFilledDialog)
{
    // Set before the first trigger so the version label is filled from it.
    QApplication::setApplicationVersion("1.3.0.6");
    trigger("actionAbout");
    auto* about = window->findChild<AboutDialog*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    about->reject();
    EXPECT_FALSE(about->isVisible());
    trigger("actionAbout");
    // The second trigger shows the same dialog again instead of making another.
    EXPECT_EQ(window->findChildren<AboutDialog*>().size(), 1);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "Tolvex");
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(about->size(), QSize(695, 254));
    EXPECT_EQ(about->findChild<QLabel*>("versionInfo")->text(), "Version 1.3.0.6");
    EXPECT_EQ(about->findChild<QLabel*>("developeInfo")->text(),
              QString::fromUtf8("Tolvex\u00ae beta version, developed by the harlund software team."));
    EXPECT_EQ(about->findChild<QLabel*>("rightInfo")->text(),
              QString::fromUtf8("Copyright \u00a9 harlund. All rights reserved."));
    about->hide();

    // A dialog made directly shows whatever the setters give it, one label per setter.
    AboutDialog plain;
    plain.setDeveloperInfo("d");
    plain.setVersionInfo("v");
    plain.setRightInfo("r");
    EXPECT_EQ(plain.findChild<QLabel*>("developeInfo")->text(), "d");
    EXPECT_EQ(plain.findChild<QLabel*>("versionInfo")->text(), "v");
    EXPECT_EQ(plain.findChild<QLabel*>("rightInfo")->text(), "r");
}
