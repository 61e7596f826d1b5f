// The own-slicer run dialog against fake slicers.
#include "DialogTestSupport.h"
#include "Folders.h"
#include "GenerateGCodeFileDialog.h"
#include "PreviewInfoDialog.h"
#include "PrintProgressPanel.h"
#include "PrivateTemp.h"
#include "ProcessState.h"
#include "SlicerProfile.h"
#include "VornMachine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace {

// Takes the first argument of each recorded emission as an int, in emission order, so a signal's
// whole history compares with one list such as {5, 10, 37}.
QList<int> spied(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values << args.at(0).toInt();
    return values;
}

// Global because a Qt message handler is a plain function pointer and cannot capture.
QStringList messages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

// Signal 0 only probes the pid; only ESRCH counts as gone, so a process that refuses the probe, or
// a zombie not yet reaped, still counts as present.
bool processGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

// Each test gets bundle and profile files in the fake folder, a progress strip parented to
// mainWindow, and an active slicer profile whose values feed the dialog's labels.
class RunDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        bundle = fakeDir() + "plate.zarth";
        profile = fakeDir() + "profile.config";
        ASSERT_TRUE(writeBytes(bundle, "PK bundle"));
        ASSERT_TRUE(writeBytes(profile, "{\"layerHeight\": 0.2}"));
        panel = new PrintProgressPanel(&mainWindow);
        activeSlicerProfile().Parse("{\"layerHeight\": 0.2, \"doRaft\": true, \"doSupport\": false}");
    }
    void TearDown() override
    {
        // Result dialogs left open are deleted before the base teardown rather than with
        // mainWindow, whose destruction comes only after TearDown returns.
        for (PreviewInfoDialog* d : mainWindow.findChildren<PreviewInfoDialog*>())
            delete d;
        DialogFixture::TearDown();
    }
    // A fake that records its pid, arguments and folder, prints the lines, writes G-code
    // to its "-o" path unless told not to, then runs tail (default: exit 0).
    void writeRecordingSlicer(const QStringList& lines, const QByteArray& tail = "exit 0\n", bool writeOutput = true)
    {
        // $$ is the shell's own pid; the arguments are printed one per line so the argv file
        // splits back into them on newlines.
        QByteArray body = "echo $$ > '" + fakeDir().toUtf8() + "pid'\n"
                          "printf '%s\\n' \"$@\" > '" + fakeDir().toUtf8() + "argv'\n"
                          "pwd > '" + fakeDir().toUtf8() + "cwd'\n";
        for (const QString& line : lines)
            body += "printf '%s\\n' '" + line.toUtf8() + "'\n";
        // $3 is the third argument: with the order -j, -o, output, -c, profile, bundle checked
        // below, that is the output path.
        if (writeOutput)
            body += "printf 'G1 X1 Y1 Z0.2 F900 E1\\n' > \"$3\"\n";
        // The tail runs after all recording, so a test can make the fake exit, fail or keep
        // running.
        writeFakeSlicer(body + tail);
    }
    GenerateGCodeFileDialog* makeDialog(bool online)
    {
        auto* d = new GenerateGCodeFileDialog(bundle, &mainWindow);
        d->setProfilePath(profile);
        d->setStartGCode({"M136"});
        d->setEndGCode({"M137"});
        d->setDefaultName("plate");
        d->setMachineConnected(online);
        if (online) {
            d->setWindowFlags(d->windowFlags() | Qt::FramelessWindowHint);
            d->setOnlinePrint(true);
        }
        return d;
    }
    // 0 while the pid file is missing or empty, as toLongLong returns 0 on failure; waits poll for
    // a value above 0.
    qint64 recordedPid() { return readBytes(fakeDir() + "pid").trimmed().toLongLong(); }
    PreviewInfoDialog* result() { return mainWindow.findChild<PreviewInfoDialog*>(); }

    QWidget mainWindow;
    PrintProgressPanel* panel = nullptr;
    QString bundle;
    QString profile;
};

TEST_F(RunDialog, FormAndLabels)
{
    auto* d = makeDialog(false);
    EXPECT_EQ(d->windowTitle(), "Slicing...");
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    auto* bar = d->findChild<QProgressBar*>("gcodeProcess");
    ASSERT_NE(bar, nullptr);
    // The bar starts at 1, so a reported 0 or 1 never moves it.
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(d->findChild<QLabel*>("label_Reso")->text(), "Resolution: <B>0.2mm</B>");
    EXPECT_EQ(d->findChild<QLabel*>("label_Raft")->text(), "Raft: <B>On</B>");
    EXPECT_EQ(d->findChild<QLabel*>("label_Supp")->text(), "Support: <B>Off</B>");
    EXPECT_TRUE(QFileInfo(d->slicerOutputPath()).fileName().startsWith("modes_"));
    EXPECT_TRUE(d->slicerOutputPath().startsWith(privateTempDirPath()));
    delete d;

    // This profile lacks layerHeight and doRaft, and the labels read 0mm and Off: missing keys
    // show as zero and false.
    activeSlicerProfile().Parse("{\"doSupport\": true}");
    d = makeDialog(false);
    EXPECT_EQ(d->findChild<QLabel*>("label_Reso")->text(), "Resolution: <B>0mm</B>");
    EXPECT_EQ(d->findChild<QLabel*>("label_Raft")->text(), "Raft: <B>Off</B>");
    EXPECT_EQ(d->findChild<QLabel*>("label_Supp")->text(), "Support: <B>On</B>");
    delete d;
}

TEST_F(RunDialog, ProgressRisesOnlyAndIgnoresWhatIsNoPercentage)
{
    // Traced from bar value 1: 0 and 1 do not raise it, 5 does, the plain text and 3 are skipped,
    // the over-1500-character line's 90 is never taken, "x" is no number, 10 raises it, and 37.9
    // becomes 37, giving {5, 10, 37}.
    const QString longLine = "{\"totalPercentComplete\": 90, \"pad\": \"" + QString(1500, 'p') + "\"}";
    writeRecordingSlicer({"{\"totalPercentComplete\": 0}", "{\"totalPercentComplete\": 1}",
                          "{\"totalPercentComplete\": 5}", "plain text", "{\"totalPercentComplete\": 3}",
                          longLine, "{\"totalPercentComplete\": \"x\"}", "{\"totalPercentComplete\": 10}",
                          "{\"totalPercentComplete\": 37.9}"});
    for (bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "shown");
        QPointer<GenerateGCodeFileDialog> d = makeDialog(online);
        QSignalSpy bar(d->findChild<QProgressBar*>("gcodeProcess"), &QProgressBar::valueChanged);
        QSignalSpy percent(d.data(), &GenerateGCodeFileDialog::processOnlinePercent);
        QSignalSpy code(d.data(), &GenerateGCodeFileDialog::processOnlinePrint);
        messages.clear();
        // The handler is installed only around the start, so exactly one "GCode CMD: " line means
        // the command is logged once per run.
        QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        if (online)
            d->startSlicing();
        else
            d->show();
        qInstallMessageHandler(previous);
        EXPECT_EQ(messages.filter("GCode CMD: ").size(), 1);
        // The dialog deletes itself on close (WA_DeleteOnClose), so the QPointer turning null
        // marks the end of the run.
        ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
        EXPECT_EQ(spied(bar), QList<int>({5, 10, 37}));
        EXPECT_EQ(spied(percent), online ? QList<int>({5, 10, 37}) : QList<int>());
        EXPECT_EQ(spied(code).value(0), -1);
        // SkipEmptyParts drops the empty piece after the final newline, leaving exactly the six
        // arguments.
        QStringList argv = QString::fromUtf8(readBytes(fakeDir() + "argv")).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(argv.size(), 6);
        EXPECT_EQ(argv[0], "-j");
        EXPECT_EQ(argv[1], "-o");
        EXPECT_TRUE(QFileInfo(argv[2]).fileName().startsWith("modes_"));
        EXPECT_EQ(argv.mid(3), QStringList({"-c", profile, bundle}));
        // Compared as absolute paths with a trailing slash: the fake ran with the slicer program's
        // folder as its working directory.
        EXPECT_EQ(QDir(QString::fromUtf8(readBytes(fakeDir() + "cwd")).trimmed()).absolutePath() + "/",
                  slicerProgramDirPath());
        // Online the result has no printer to queue on; shown it is the result dialog.
        if (!online) {
            ASSERT_NE(result(), nullptr);
            EXPECT_TRUE(result()->isVisible());
            delete result();
        } else {
            // Online the codes run -1 then 3, and the one message box says no printer is
            // connected; it is closed so the next pass starts with none.
            EXPECT_EQ(spied(code), QList<int>({-1, 3}));
            EXPECT_EQ(openMessageTexts(), QStringList({"Print: No printer is connected."}));
            closeMessageBoxes();
        }
    }
}

// However the run is ended, the slicer and what it started end with it, and neither its
// half-written G-code nor its temporary folder stays.
TEST_F(RunDialog, CancelCloseAndTheStripsAbortEndTheSlicerQuietly)
{
    // The tail writes a half G-code line to the output, records TMPDIR, starts a background sleep
    // and records its pid, then waits on it so the script stays alive until ended.
    writeRecordingSlicer({"{\"totalPercentComplete\": 5}"},
                         "printf 'G1 X1' > \"$3\"; echo \"$TMPDIR\" > '" + fakeDir().toUtf8() + "tmpdir'\n"
                         "sleep 30 & echo $! > '" + fakeDir().toUtf8() + "child'\nwait\n",
                         false);
    // The four ways a run can end: the Cancel button, close(), reject() as the Escape key does,
    // and the strip's stopSlicing signal for an online run.
    const struct {
        const char* how;
        bool online;
    } cases[] = {{"cancel", false}, {"close", false}, {"escape", false}, {"strip", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QFile::remove(fakeDir() + "pid");
        QFile::remove(fakeDir() + "child");
        QPointer<GenerateGCodeFileDialog> d = makeDialog(c.online);
        QSignalSpy code(d.data(), &GenerateGCodeFileDialog::processOnlinePrint);
        if (c.online)
            ASSERT_TRUE(d->startSlicing());
        else
            d->show();
        // Ending waits until the script has started, the bar shows 5 and the background sleep
        // exists, so each way ends a run that is busy with a child of its own.
        ASSERT_TRUE(waitUntil([&] {
            return recordedPid() > 0 && d->findChild<QProgressBar*>()->value() == 5
                && readBytes(fakeDir() + "child").trimmed().toLongLong() > 0;
        }));
        const qint64 pid = recordedPid();
        const qint64 child = readBytes(fakeDir() + "child").trimmed().toLongLong();
        const QString output = d->slicerOutputPath();
        // cleanPath on both sides so a trailing slash or doubled separator cannot break the
        // comparisons with TMPDIR and the private temp folder.
        const QString runFolder = QDir::cleanPath(d->runFolder());
        EXPECT_EQ(QString::fromUtf8(readBytes(fakeDir() + "tmpdir")).trimmed(), runFolder);
        EXPECT_TRUE(runFolder.startsWith(QDir::cleanPath(privateTempDirPath()))) << runFolder.toStdString();
        const QString how = c.how;
        if (how == "cancel")
            d->findChild<QPushButton*>("pushbutton_Cancel")->click();
        else if (how == "close")
            d->close();
        else if (how == "escape")
            d->reject();
        else
            emit panel->stopSlicing();
        ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
        // processGone also needs the script reaped, not just exited.
        EXPECT_TRUE(processGone(pid));
        // Not ours: it may linger as a zombie of whoever adopted it.
        EXPECT_FALSE(processRunning(static_cast<pid_t>(child)));
        ::kill(static_cast<pid_t>(child), SIGKILL);
        // Neither the half-written output nor the run folder the slicer used as TMPDIR may remain.
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_FALSE(QFileInfo::exists(runFolder));
        EXPECT_EQ(result(), nullptr);
        EXPECT_TRUE(openMessageBoxes().isEmpty());
        // An ended run emits nothing after -1, in particular not the 3 that failed online runs end
        // with.
        EXPECT_EQ(spied(code), QList<int>({-1}));
    }
}

TEST_F(RunDialog, EveryFailureWarnsOnceAndOpensNoResult)
{
    // A local machine is installed as the instance so that after each failure its queue can be
    // checked empty; it is reset to nullptr at the end.
    VornMachine machine;
    machineInstance = &machine;
    const struct {
        const char* name;
        QByteArray script; // "" : no program
        bool removeBundle;
        const char* text;
        const char* details;
    } cases[] = {
        {"no program", "", false, "The slicer could not be started: zazirizaza was not found in ", ""},
        {"cannot start", "#!/nonexistent/interpreter\n", false, "The slicer could not be started: ", ""},
        {"crash", "kill -SEGV $$\n", false, "The slicer stopped unexpectedly: it was ended by signal 11 (Segmentation fault).", ""},
        // The main text says what the slicer said last; the details hold all of it.
        {"exit 1", "echo 'reading' >&2\necho 'bad profile' >&2\nexit 1\n", false,
         "The slicer failed with exit code 1: bad profile", "reading\nbad profile"},
        {"exit 1 silently", "exit 1\n", false, "The slicer failed with exit code 1.", ""},
        {"no output", "echo '{\"totalPercentComplete\": 50}'\nexit 0\n", false, "The slicer wrote no G-code.", ""},
        {"no output, said why", "echo 'disk full' >&2\nexit 0\n", false, "The slicer wrote no G-code: disk full", ""},
        {"missing bundle", "exit 0\n", true, "The plate or the slicer profile is missing.", ""},
    };
    for (const auto& c : cases) {
        for (bool online : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (online ? " online" : " shown"));
            const QString program = tree.path() + "tools/slicer/zazirizaza/Win7_32/zazirizaza";
            QFile::remove(program);
            // A #! script is written as given with owner read, write and execute rights, so
            // starting it fails on its interpreter line; an empty script leaves no program at all.
            if (c.script.startsWith("#!")) {
                ASSERT_TRUE(tree.writeFile("tools/slicer/zazirizaza/Win7_32/zazirizaza", c.script));
                QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            } else if (!c.script.isEmpty()) {
                writeFakeSlicer(c.script);
            }
            if (c.removeBundle)
                QFile::remove(bundle);
            QPointer<GenerateGCodeFileDialog> d = makeDialog(online);
            QSignalSpy code(d.data(), &GenerateGCodeFileDialog::processOnlinePrint);
            if (online)
                d->startSlicing();
            else
                d->show();
            ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
            // Pending events run once more after the dialog is gone, before the warning boxes are
            // counted.
            QApplication::processEvents();
            const QList<QMessageBox*> boxes = openMessageBoxes();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0]->windowTitle(), "Slicing failed");
            EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);
            // startsWith because some texts go on past the expected part, such as the folder after
            // "not found in " or the reason after "could not be started: ".
            EXPECT_TRUE(boxes[0]->text().startsWith(c.text)) << boxes[0]->text().toStdString();
            // An empty expected detail is contained in any text, so only the exit-1 case really
            // checks the details.
            EXPECT_TRUE(boxes[0]->detailedText().contains(c.details));
            EXPECT_EQ(boxes[0]->parentWidget(), &mainWindow);
            EXPECT_EQ(result(), nullptr);
            if (online) {
                // The last code must be 3; an empty spy yields 0 and fails.
                EXPECT_EQ(code.isEmpty() ? 0 : code.last().at(0).toInt(), 3);
            } else {
                EXPECT_FALSE(spied(code).contains(3));
            }
            EXPECT_TRUE(machine.thread.queuedCodes().isEmpty());
            closeMessageBoxes();
            if (c.removeBundle) {
                ASSERT_TRUE(writeBytes(bundle, "PK bundle"));
            }
        }
    }
    machineInstance = nullptr;
}

TEST_F(RunDialog, OnlineFlowStaysHiddenAndIsWiredToTheStrip)
{
    // exec makes sleep replace the shell under the same pid, so the recorded pid is the very
    // process that must be ended.
    writeRecordingSlicer({"{\"totalPercentComplete\": 5}"}, "exec sleep 30\n", false);
    QPointer<GenerateGCodeFileDialog> d = makeDialog(true);
    bool everVisible = false;
    QSignalSpy code(d.data(), &GenerateGCodeFileDialog::processOnlinePrint);
    ASSERT_TRUE(d->startSlicing());
    ASSERT_TRUE(waitUntil([&] {
        // Visibility is sampled on every poll, since an online run must never show the dialog.
        everVisible = everVisible || (d && d->isVisible());
        return recordedPid() > 0 && d->findChild<QProgressBar*>()->value() == 5;
    }));
    EXPECT_FALSE(everVisible);
    EXPECT_EQ(spied(code), QList<int>({-1}));
    // disconnect returns true only for a connection still live, so all three must be live links to
    // the strip.
    const QList<QMetaObject::Connection> connections = d->stripConnections();
    ASSERT_EQ(connections.size(), 3);
    for (const QMetaObject::Connection& c : connections)
        EXPECT_TRUE(QObject::disconnect(c));
    // With the strip links cut, stopSlicing is called on the dialog itself and must still end the
    // run and close it.
    d->stopSlicing();
    ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
}

TEST_F(RunDialog, WithoutAStripTheOnlineRunConnectsNothing)
{
    // With the strip deleted, an online run makes no strip connections and can still be stopped
    // directly.
    delete panel;
    writeRecordingSlicer({}, "exec sleep 30\n", false);
    QPointer<GenerateGCodeFileDialog> d = makeDialog(true);
    ASSERT_TRUE(d->startSlicing());
    EXPECT_TRUE(d->stripConnections().isEmpty());
    d->stopSlicing();
    ASSERT_TRUE(waitUntil([&] { return d.isNull(); }));
}
