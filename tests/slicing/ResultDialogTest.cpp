// The slicing result dialog: figures, Print, Export and the preview, with a fake gpx.
#include "DialogTestSupport.h"
#include "Folders.h"
#include "GCodeWriter.h"
#include "PreviewInfoDialog.h"
#include "SlicerProfile.h"
#include "VornMachine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Records its arguments, then writes the last one or fails by FAKE_GPX_MODE.
const QByteArray kFakeGpx = R"SH(#!/bin/sh
for last in "$@"; do :; done
case "$FAKE_GPX_MODE" in
  fail) echo "fake failure" >&2; exit 1 ;;
  *) printf 'x3g of %s' "$(basename "$last")" > "$last"; exit 0 ;;
esac
)SH";

} // namespace

// SetUp selects a machine type, installs the fake gpx as an executable in the tree, writes a small
// raw G-code file and sets a profile. It also points the global machineInstance at the member
// machine. TearDown clears that pointer before the member is destroyed.
class ResultDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        useMachine("Vorn Duo");
        ASSERT_TRUE(tree.writeFile("tools/gpx/Win_32/gpx", kFakeGpx));
        QFile::setPermissions(tree.path() + "tools/gpx/Win_32/gpx",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Unset so that a mode left by an earlier test cannot make this one fail.
        qunsetenv("FAKE_GPX_MODE");
        raw = fakeDir() + "modes_1.gcode";
        ASSERT_TRUE(writeBytes(raw, "; Fabrikor Industries 1.0\nG1 X1 Y1 Z0.2 F900 E1\nG1 X2 Y2 Z2.5 F900 E2\n"));
        // This layer height and support flag are what FormAndFigures later reads back as "0.15mm"
        // and "On".
        activeSlicerProfile().Parse("{\"layerHeight\": 0.15, \"doSupport\": true}");
        machineInstance = &machine;
    }
    void TearDown() override
    {
        machineInstance = nullptr;
        qunsetenv("FAKE_GPX_MODE");
        DialogFixture::TearDown();
    }
    PreviewInfoDialog* makeDialog(bool showPrint = true)
    {
        // Parented to mainWindow. Tests hold the dialog in a QPointer and delete it themselves; if
        // it had already deleted itself the pointer is null and the delete does nothing.
        auto* d = new PreviewInfoDialog(showPrint, &mainWindow);
        d->setStats(12.34, 0, 1676.4);
        d->setStartEndGCode({"M136", "G21"}, {"M137"});
        d->setGCodeFile(QFileInfo(raw));
        // The job name "OnlinePrint" becomes the queued "OnlinePrint.x3g" and "OnlinePrint.gcode"
        // file names.
        d->setJobFile(QFileInfo("OnlinePrint"));
        d->setDefaultName("plate");
        return d;
    }
    // Runs Export with the save dialog answered by path ("" cancels).
    void exportTo(PreviewInfoDialog* d, const QString& path, bool confirmOverwrite = false)
    {
        QString title;
        // The watcher must be armed before the click, because the click runs the file dialog's
        // exec() and does not return until the dialog closes. title can be captured by reference
        // because the callback runs during that click.
        onNextModal([path, &title, confirmOverwrite](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            title = dialog->windowTitle();
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
            // The second watcher is armed before accept, so it is already polling when the
            // overwrite question appears.
            if (confirmOverwrite)
                onNextModal([](QWidget* box) {
                    EXPECT_TRUE(qobject_cast<QMessageBox*>(box)->text().contains("already exists"));
                    qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
                });
            // accept is reached through the meta-object, as a slot call on the dialog found by
            // class name.
            QMetaObject::invokeMethod(dialog, "accept");
        }, "QFileDialog");
        // Blocks through the save dialog and the whole export; the checks after it see the
        // finished result.
        d->findChild<QPushButton*>("pbtExport")->click();
        EXPECT_EQ(title, "Export file");
        EXPECT_TRUE(d->findChild<QPushButton*>("pbtExport")->isEnabled());
    }

    QWidget mainWindow;
    VornMachine machine;
    QString raw;
};

// Figures show length in cm as mm divided by 10, e.g. 1676.4 mm gives 167.6cm, and minutes with
// one decimal, e.g. 61.24 gives 61.2. Per the cases, a 0.1 mm left length is not shown, while a
// zero right length is shown next to a real left one.
TEST_F(ResultDialog, FormAndFigures)
{
    struct {
        double minutes, left, right;
        bool estimated;
        const char* filament;
        const char* time;
    } cases[] = {
        {0, 0, 1676.4, true, "Filament: <B>Right 167.6cm 5.0g</B>", "Print Time: <B>About 0.0min</B>"},
        {61.24, 335.28, 0, true, "Filament: <B>Left 33.5cm 1.0g</B>;  <B>Right 0.0cm 0.0g</B>",
         "Print Time: <B>About 61.2min</B>"},
        {1, 0.1, 12345.6, true, "Filament: <B>Right 1234.6cm 36.8g</B>", "Print Time: <B>About 1.0min</B>"},
        // The G-code could not be read through: no figures, rather than 0 minutes.
        {0, 0, 0, false, "Filament: <B>No estimate could be made</B>", "Print Time: <B>No estimate could be made</B>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filament);
        PreviewInfoDialog d(true, nullptr);
        d.setStats(c.minutes, c.left, c.right, c.estimated);
        d.setGCodeFile(QFileInfo(raw));
        EXPECT_EQ(d.findChild<QLabel*>("label_Fila")->text(), c.filament);
        EXPECT_EQ(d.findChild<QLabel*>("label_time")->text(), c.time);
    }
    // Made with showPrint false: the print buttons must stay hidden even once the dialog is shown.
    PreviewInfoDialog d(false, nullptr);
    EXPECT_EQ(d.windowTitle(), "Preview");
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(d.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(d.minimumSize(), QSize(400, 150));
    EXPECT_EQ(d.findChild<QLabel*>("label_Reso")->text(), "Resolution: <B>0.15mm</B>");
    EXPECT_EQ(d.findChild<QLabel*>("label_Raft")->text(), "Raft: <B>Off</B>");
    EXPECT_EQ(d.findChild<QLabel*>("label_Supp")->text(), "Support: <B>On</B>");
    // Shown first, since isVisible() is false for every child of a hidden window.
    d.show();
    EXPECT_FALSE(d.findChild<QPushButton*>("pbtPrint")->isVisible());
    EXPECT_FALSE(d.findChild<QPushButton*>("pushButton_2")->isVisible());
    EXPECT_EQ(d.findChild<QPushButton*>("pbtPreview")->text(), "Print PreView");
    EXPECT_FALSE(d.findChild<QPushButton*>("pushButton")->icon().isNull());
}

// One job is queued through a click and one through printNow(). Each must land in its own "job-"
// folder holding the G-code and the x3g that the fake gpx wrote.
TEST_F(ResultDialog, PrintQueuesAFreshJobOnceAndTwoDialogsUseTwoFolders)
{
    QPointer<PreviewInfoDialog> a = makeDialog();
    QPointer<PreviewInfoDialog> b = makeDialog();
    a->show();
    auto* print = a->findChild<QPushButton*>("pbtPrint");
    print->click();
    // Print turns off after one click, which keeps the same job from being queued twice.
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(a->findChild<QPushButton*>("pbtExport")->isEnabled());
    EXPECT_TRUE(a->findChild<QPushButton*>("pbtPreview")->isEnabled());
    ASSERT_TRUE(b->printNow());
    EXPECT_EQ(machine.thread.queuedCodes(), QList<int>({PrintFile, PrintFile}));
    const QStringList paths = machine.thread.queuedPaths();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_NE(paths[0], paths[1]);
    for (const QString& path : paths) {
        EXPECT_TRUE(QFileInfo(path).dir().dirName().startsWith("job-")) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), "OnlinePrint.x3g");
        EXPECT_EQ(readBytes(path), "x3g of OnlinePrint.x3g");
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).path() + "/OnlinePrint.gcode"));
    }
    EXPECT_TRUE(openMessageBoxes().isEmpty());
    delete a;
    delete b;
}

TEST_F(ResultDialog, PrintWithoutAPrinterOrWithAFailingGpxQueuesNothing)
{
    QPointer<PreviewInfoDialog> d = makeDialog();
    d->show();
    machineInstance = nullptr;
    d->findChild<QPushButton*>("pbtPrint")->click();
    EXPECT_EQ(openMessageTexts(), QStringList({"Print: No printer is connected."}));
    EXPECT_TRUE(d->findChild<QPushButton*>("pbtPrint")->isEnabled());
    // Closed before the next click, or the next openMessageTexts would list both boxes.
    closeMessageBoxes();

    machineInstance = &machine;
    qputenv("FAKE_GPX_MODE", "fail");
    d->findChild<QPushButton*>("pbtPrint")->click();
    const QStringList texts = openMessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Print: The job could not be prepared for printing: ")) << texts[0].toStdString();
    EXPECT_TRUE(machine.thread.queuedCodes().isEmpty());
    EXPECT_TRUE(d->findChild<QPushButton*>("pbtPrint")->isEnabled());
    delete d;
}

// The extension chooses the path: .x3g goes through the fake gpx and .gcode through the writer.
// The second file is checked against a GCodeWriter set up with the same start and end lines as
// makeDialog.
TEST_F(ResultDialog, ExportByTheChosenName)
{
    QPointer<PreviewInfoDialog> d = makeDialog();
    d->show();
    const QString home = fakeDir();
    exportTo(d, home + "plate.x3g");
    EXPECT_EQ(readBytes(home + "plate.x3g"), "x3g of plate.x3g");

    exportTo(d, home + "plate.gcode");
    GCodeWriter writer;
    writer.setStartEndGCode({"M136", "G21"}, {"M137"});
    writer.setGCodeFile(raw);
    ASSERT_TRUE(writer.writeGCodeFile(home + "expected.gcode"));
    EXPECT_EQ(readBytes(home + "plate.gcode"), readBytes(home + "expected.gcode"));
    EXPECT_TRUE(readBytes(home + "plate.gcode").startsWith("M136\nG21\n"));
    EXPECT_TRUE(openMessageBoxes().isEmpty());

    // ".X3G" is refused like ".txt": in these cases the extension match is case-sensitive, and
    // nothing is written.
    for (const char* name : {"plate.X3G", "plate.txt"}) {
        SCOPED_TRACE(name);
        exportTo(d, home + name);
        EXPECT_FALSE(QFileInfo::exists(home + name));
        EXPECT_EQ(openMessageTexts(),
                  QStringList({"Export file: Nothing was exported. Choose a file name ending in .x3g or .gcode."}));
        closeMessageBoxes();
    }
    const QStringList before = QDir(home).entryList(QDir::Files);
    // Cancelling the save dialog must leave no box and no new file.
    exportTo(d, QString());
    EXPECT_TRUE(openMessageBoxes().isEmpty());
    EXPECT_EQ(QDir(home).entryList(QDir::Files), before);
    delete d;
}

TEST_F(ResultDialog, AFailingExportKeepsTheOldTarget)
{
    QPointer<PreviewInfoDialog> d = makeDialog();
    d->show();
    const QString target = fakeDir() + "plate.x3g";
    ASSERT_TRUE(writeBytes(target, "old job"));
    qputenv("FAKE_GPX_MODE", "fail");
    // With gpx set to fail and the overwrite confirmed, the old bytes must still be there, and one
    // box must name the target.
    exportTo(d, target, true);
    EXPECT_EQ(readBytes(target), "old job");
    QStringList texts = openMessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Export file: Could not export to " + target + ": ")) << texts[0].toStdString();
    closeMessageBoxes();

    // A target below a regular file cannot be written; the box names it once, with why.
    ASSERT_TRUE(writeBytes(fakeDir() + "file", "x"));
    // Any mode other than "fail" makes the fake script write its output.
    qputenv("FAKE_GPX_MODE", "ok");
    for (const QString& name : {QStringLiteral("plate.gcode"), QStringLiteral("plate.x3g")}) {
        const QString below = fakeDir() + "file/" + name;
        // Called directly rather than through the button, so no save dialog is involved; each call
        // must raise exactly one box ending in the system's reason.
        if (name.endsWith(".gcode"))
            EXPECT_FALSE(d->writeGCodeFile(below));
        else
            EXPECT_FALSE(d->exportX3g(below));
        texts = openMessageTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0], "Export file: Could not export to " + below + ": Not a directory");
        closeMessageBoxes();
    }
    delete d;
}

TEST_F(ResultDialog, PreviewWithoutKestrumWarns)
{
    QPointer<PreviewInfoDialog> d = makeDialog();
    d->show();
    // The preview program cannot be launched in this tree, so clicking must raise one warning box
    // rather than fail silently.
    d->findChild<QPushButton*>("pbtPreview")->click();
    const QStringList texts = openMessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Print PreView: The preview program could not be started: "))
        << texts[0].toStdString();
    delete d;
}
