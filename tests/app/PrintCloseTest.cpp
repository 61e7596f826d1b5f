// Closing the window while the simulated printer runs a job.
#include "PrinterTestSupport.h"
#include "ShellTestSupport.h"

#include "MachineConfigRegistry.h"
#include "PrintProgressPanel.h"
#include "VornMachine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// A long job of short host delays, so it is still running when the window closes.
QString writeLongJob(TempAppTree& tree)
{
    QByteArray job;
    for (int i = 0; i < 20000; ++i)
        job.append(char(133)).append(char(1)).append(3, '\0');
    tree.writeFile("long.x3g", job);
    return tree.path() + "long.x3g";
}

int framesOf(SimHarness& harness, int cmd)
{
    int n = 0;
    for (const auto& frame : harness.sim().frames())
        n += frame.cmd == cmd;
    return n;
}

int abortFrames(SimHarness& harness)
{
    return framesOf(harness, 0x07);
}

// Whether the application was told to quit; then resets that, since a quit makes every
// later nested loop of this test program return at once until the application's exec().
bool takeQuit()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    const bool quitting = probe.exec() == -1;
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return quitting;
}

struct Answer {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Runs action once the next modal message box shows, polled since when it comes depends
// on the machine; with null when none showed within ten seconds.
void onNextBox(const std::function<void(QMessageBox*)>& action)
{
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && clock->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        action(box);
    });
    poll->start(10);
}

// Answers the next modal message box with button and records what it asked.
void answerNextBox(QMessageBox::StandardButton button, Answer& seen)
{
    onNextBox([button, &seen](QMessageBox* box) {
        if (!box) {
            ADD_FAILURE() << "no question shown";
            return;
        }
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(button)->click();
    });
}

class PrintCloseTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        quietPrinterIo();
        psim::SimConfig config;
        config.turnaroundMs = 1;
        harness = std::make_unique<SimHarness>("Vorn", config);
        writeTestMachines(*tree, "Dual E414");
        window = makeWindow();
        window->show();
        machineInstance = new VornMachine();
        machineInstance->thread.setTiming(testPrinterTiming());
        QObject::connect(&machineInstance->thread, &VornMachineThread::processOnlinePrint,
                         window->printProgressPanel, &PrintProgressPanel::processOnlinePrint);
        machineInstance->thread.start(QThread::InheritPriority);
        ASSERT_TRUE(waitFor([] { return machineInstance->thread.isReady(); }, 15000));
        machineInstance->printFile(writeLongJob(*tree));
        ASSERT_TRUE(waitFor([] { return machineInstance->thread.state() == Printing; }, 5000));
    }
    void TearDown() override
    {
        // A quit of one test must not end the nested loops of the next.
        takeQuit();
        delete machineInstance;
        machineInstance = nullptr;
        window.reset();
        harness.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<SimHarness> harness;
    std::unique_ptr<TestWindow> window;
};

} // namespace

TEST_F(PrintCloseTest, NoKeepsTheWindowAndTheJob)
{
    Answer seen;
    answerNextBox(QMessageBox::No, seen);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(seen.title, "Tolvex");
    EXPECT_EQ(seen.text, "A print is running. Exit Tolvex and cancel the print?");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(window->isVisible());
    const long before = harness->sim().counters().frames;
    EXPECT_TRUE(waitFor([&] { return harness->sim().counters().frames > before + 20; }, 5000));
    EXPECT_EQ(machineInstance->thread.state(), Printing);
    EXPECT_EQ(abortFrames(*harness), 0);
}

TEST_F(PrintCloseTest, YesCancelsThePrintBeforeQuitting)
{
    Answer seen;
    answerNextBox(QMessageBox::Yes, seen);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(seen.text, "A print is running. Exit Tolvex and cancel the print?");
    // The local wait ended only after the printer got the abort.
    EXPECT_GE(abortFrames(*harness), 1);
    EXPECT_NE(machineInstance->thread.state(), Printing);
    EXPECT_NE(machineInstance->thread.state(), Paused);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A signal takes the road of a confirmed close without the question: pause and abort reach
// the printer before the call returns, and the program is told to quit.
TEST_F(PrintCloseTest, ASignalCancelsThePrintWithoutAsking)
{
    int boxes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->reject();
        }
    });
    watch.start(20);
    const int pausesBefore = framesOf(*harness, 0x08);
    window->endOnSignal(SIGTERM);
    watch.stop();
    EXPECT_EQ(boxes, 0);
    EXPECT_GT(framesOf(*harness, 0x08), pausesBefore);
    EXPECT_EQ(abortFrames(*harness), 1);
    EXPECT_NE(machineInstance->thread.state(), Printing);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(takeQuit());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A signal while the close question is open: the question goes, the print is cancelled all
// the same, and a repeated signal meanwhile neither cancels again nor waits: it returns
// while the first cancel still waits out the machine's pause-to-cancel interval.
TEST_F(PrintCloseTest, ASignalDuringTheCloseQuestionAndAgainDuringTheCancel)
{
    // One second between the pause and the abort.
    MachineConfigRegistry::instance()->setCurrentType("Slow Cancel");
    bool questionShown = false;
    int abortsWhenRepeatReturned = -1;
    onNextBox([&](QMessageBox* box) {
        questionShown = box != nullptr;
        QTimer::singleShot(0, [&] {
            window->endOnSignal(SIGINT);
            abortsWhenRepeatReturned = abortFrames(*harness);
        });
        window->endOnSignal(SIGHUP);
    });
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(questionShown);
    EXPECT_EQ(abortsWhenRepeatReturned, 0);
    EXPECT_EQ(framesOf(*harness, 0x08), 1);
    EXPECT_EQ(abortFrames(*harness), 1);
    EXPECT_NE(machineInstance->thread.state(), Printing);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(takeQuit());
}
