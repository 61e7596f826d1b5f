// Mesh Fix and the update check from the main window (real window and scene, null
// driver, a fake repair program in the application folder).
#include "ShellTestSupport.h"

#include "../workspace/WorkspaceTestSupport.h"

#include "FileNameRequest.h"
#include "MeshFixDialog.h"
#include "PrivateTemp.h"
#include "TqModelNodeDecorator.h"
#include "VersionUpdateDialog.h"
#include "WorkspaceScene.h"
#include "workspace/qirrlichtwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

namespace {

// Answers modal boxes: message boxes with OK; the repair dialog with OK once it is
// enabled, clearing its check box first when asked to.
class ModalAnswerer {
public:
    // Each ModalAnswerer polls the active modal widget every 5 ms for as long as it lives, so a
    // test scopes one around the triggers it should answer. A message box has its text recorded
    // and is closed with OK. The repair dialog is left alone until its OK button is enabled, which
    // happens only after a successful run. Then the check box is set to keepLoadBox and OK is
    // clicked. A version dialog is noted and rejected.
    explicit ModalAnswerer(bool keepLoadBox = true)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, keepLoadBox] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* fix = qobject_cast<MeshFixDialog*>(modal)) {
                QPushButton* ok = fix->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
                // While OK is still disabled, the tick does nothing and the next tick tries again,
                // so a repair that never succeeds keeps the dialog open.
                if (ok->isEnabled()) {
                    fix->findChild<QCheckBox*>("autoLoadFixedFile")->setChecked(keepLoadBox);
                    ok->click();
                }
            } else if (auto* version = qobject_cast<VersionUpdateDialog*>(modal)) {
                versionShown = true;
                version->reject();
            }
        });
        timer.start(5);
    }
    // Every message box text, in the order the boxes appeared; tests compare the whole list, so a
    // count or order change shows up.
    QStringList texts;
    bool versionShown = false;

private:
    QTimer timer;
};

} // namespace

// The fixture has a real window and scene over an application tree holding only media. The
// save-file prompt is replaced by a function that records each title and returns `answer`, so an
// empty answer acts as a cancelled save.
class RepairTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useTree({"media"});
        window = makeWindow();
        window->postShowInit();
        // The scene comes from the window's first QIrrlichtWidget; the tests below need it to load
        // and select models.
        scene = window->findChild<QIrrlichtWidget*>()->scene();
        ASSERT_NE(scene, nullptr);
        setSaveFileNameFunction([this](QWidget*, const QString& title, const QString&, const QString&) {
            titles << title;
            return answer;
        });
    }
    void TearDown() override
    {
        // The hook captures `this`, so it is cleared before the fixture and its window go away.
        setSaveFileNameFunction({});
        window.reset();
        ShellTest::TearDown();
    }
    void stageFake()
    {
        // The fake is placed at the tool path under the application folder, which is the program
        // the window starts for Mesh Fix.
        const QString to = tree->path() + "tools/meshfix/Win7_32/DaRivaRir";
        QDir().mkpath(tree->path() + "tools/meshfix/Win7_32");
        ASSERT_TRUE(QFile::copy(FAKE_MESHFIX_PATH, to));
        // Owner read, write and execute, so the copied file can be started as a program.
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Writes a shell script to the same tool path, so the window runs this body instead of the
    // fake.
    void stageScript(const QByteArray& body)
    {
        const QString to = "tools/meshfix/Win7_32/DaRivaRir";
        ASSERT_TRUE(tree->writeFile(to, "#!/bin/sh\n" + body));
        QFile(tree->path() + to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Writes a binary STL of a 10-unit box under m/, loads it, and returns the newest model, which
    // is the last one in the scene.
    TqModelNodeDecorator* loadOne(const QString& name)
    {
        tree->writeFile("m/" + name, binaryStl(boxFacets({0, 0, 0}, {10, 10, 10})));
        EXPECT_TRUE(scene->loadModel(tree->path() + "m/" + name));
        return scene->model(scene->modelCount() - 1);
    }
    void trigger(const char* action) { findAction(window.get(), action)->trigger(); }

    std::unique_ptr<TestWindow> window;
    WorkspaceScene* scene = nullptr;
    QStringList titles;
    QString answer;
};

// The first trigger finds no model and the second finds two selected ones; both give the same
// message. Since no save title is recorded, the selection check comes before the file name is
// asked for.
TEST_F(RepairTest, NeedsExactlyOneSelectedModel)
{
    ModalAnswerer answers;
    trigger("actionMesh_fix");
    loadOne("a.stl");
    loadOne("b.stl");
    scene->selectAll();
    trigger("actionMesh_fix");
    EXPECT_EQ(answers.texts, QStringList({"Please select one mesh to be fixed", "Please select one mesh to be fixed"}));
    EXPECT_TRUE(titles.isEmpty());
}

TEST_F(RepairTest, ReplacesTheModelOnlyWithAReadableResult)
{
    stageFake();
    loadOne("a.stl");
    scene->selectAll();
    const QString record = tree->path() + "fake.record";
    // The fake writes its arguments to this record file; the file exists only if the program
    // actually ran.
    qputenv("FAKE_MESHFIX_RECORD", record.toLocal8Bit());

    // Cancelled save: nothing runs.
    answer.clear();
    trigger("actionMesh_fix");
    EXPECT_EQ(titles, QStringList{"Save fixed file"});
    EXPECT_FALSE(QFile::exists(record));

    {
        SCOPED_TRACE("box cleared");
        // With the box cleared, the repair runs but the scene keeps the original model.
        ModalAnswerer answers(false);
        answer = tree->path() + "kept.stl";
        trigger("actionMesh_fix");
        EXPECT_EQ(scene->modelCount(), 1);
        EXPECT_EQ(scene->model(0)->name(), "a.stl");
    }

    {
        SCOPED_TRACE("box checked");
        // With the box checked, the original is replaced by the result named after the chosen
        // path, and no message box appears.
        ModalAnswerer answers(true);
        answer = tree->path() + "fixed.stl";
        trigger("actionMesh_fix");
        ASSERT_EQ(scene->modelCount(), 1);
        EXPECT_EQ(scene->model(0)->name(), "fixed.stl");
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5);
    // The input is a numbered Tolvex_<n>.stl in the private temp folder, written from the selected
    // model. The next two arguments are -o and the chosen save path.
    EXPECT_TRUE(lines[2].startsWith("arg " + privateTempDirPath())) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QRegularExpression("/Tolvex_\\d+\\.stl$"))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "arg -o");
    EXPECT_EQ(lines[4], "arg " + tree->path() + "fixed.stl");
    qunsetenv("FAKE_MESHFIX_RECORD");
}

// The script writes 84 zero bytes to its third argument, the output path after input and -o. That
// is a binary STL header plus a facet count of zero, so the run succeeds but the scene cannot load
// the result.
TEST_F(RepairTest, AnEmptyResultKeepsTheOriginal)
{
    // A result with no facets: the program succeeds, the scene cannot read it.
    stageScript("head -c 84 /dev/zero > \"$3\"\n");
    loadOne("a.stl");
    scene->selectAll();
    ModalAnswerer answers(true);
    answer = tree->path() + "empty.stl";
    trigger("actionMesh_fix");
    ASSERT_EQ(scene->modelCount(), 1);
    EXPECT_EQ(scene->model(0)->name(), "a.stl");
    // The message names the output path that could not be read.
    EXPECT_EQ(answers.texts, QStringList{QString("Could not read a mesh from %1.").arg(answer)});
}

TEST_F(RepairTest, UpdateCheckOpensTheDialogAndFirstStartStoresNothing)
{
    // The key is read as it stands. Opening and rejecting the version dialog leaves it unset, as
    // the second check below shows.
    EXPECT_FALSE(QSettings().contains("autoCheckUpate"));
    ModalAnswerer answers;
    trigger("actionCheck_new_version"); // no server configured: the dialog still opens and closes
    EXPECT_TRUE(answers.versionShown);
    EXPECT_FALSE(QSettings().contains("autoCheckUpate"));
}
