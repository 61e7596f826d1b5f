/*
 * Drives PrintProgressPanel through its public slots and buttons and reads its state back from
 * named child widgets. Each test gets a fresh panel parented to a sized owner widget and a fresh
 * VornMachine, published through the global machineInstance, whose thread records the codes the
 * buttons queue. TearDown clears that pointer before the fixture and its machine are destroyed.
 * The tests cover state codes, percent updates, the panel's placement in the owner's corner,
 * button requests with and without a machine, and the properties the panel's form sets.
 */
#include "PrintProgressPanel.h"

#include "VornMachine.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// Must be called outside any namespace.
static void loadImages()
{
    // Registers the compiled images resource so the buttons' icons and the image paths read below
    // load.
    Q_INIT_RESOURCE(images);
}

namespace {

// The expected look of the strip after one step; view() fills every field but playState and text,
// which have their own helpers.
struct StripView {
    bool progressShown;
    bool playChecked;
    bool playEnabled;
    int playState;
    const char* text;
    int bar;
};

class PanelTest : public ::testing::Test {
protected:
    // SetUp is also called inside a test to start a case afresh; the new panel is another child of
    // the same owner, and lookups go through the current panel pointer only.
    void SetUp() override
    {
        loadImages();
        owner.setGeometry(100, 100, 800, 600);
        panel = new PrintProgressPanel(&owner);
        machine = std::make_unique<VornMachine>();
        machineInstance = machine.get();
    }
    // Only the global pointer is cleared; the machine itself lives until SetUp replaces it or the
    // fixture is destroyed.
    void TearDown() override { machineInstance = nullptr; }

    // Looks a child up by object name under the current panel; returns null when there is no such
    // child.
    template <typename T> T* child(const char* name) { return panel->findChild<T*>(name); }

    StripView view()
    {
        return {!child<QWidget>("widgetProgress")->isHidden(), child<QToolButton>("tbPlayback")->isChecked(),
                child<QToolButton>("tbPlayback")->isEnabled(), 0, nullptr,
                child<QProgressBar>("progressBar")->value()};
    }
    QString text() { return child<QLabel>("tlProgressInfo")->text(); }
    // Calls the playback slot directly, without a simulated click, then swaps in a fresh machine
    // so this probe's request never shows in the queues that later checks read. Returns 1 when the
    // first queued code is PausePrint.
    int playState()
    {
        // Read through the buttons' requests: 9 while running, 10 otherwise.
        QMetaObject::invokeMethod(panel, "on_tbPlayback_clicked");
        const QList<int> codes = machine->thread.queuedCodes();
        machine = std::make_unique<VornMachine>();
        machineInstance = machine.get();
        return codes.value(0) == PausePrint ? 1 : 0;
    }

    QWidget owner;
    PrintProgressPanel* panel = nullptr;
    std::unique_ptr<VornMachine> machine;
};

} // namespace

TEST_F(PanelTest, CodeSequencesDriveTheStrip)
{
    struct Step {
        int code;
        // A percentBefore below 0 skips the percent update for that step.
        int percentBefore;
        StripView expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Traced: in "slicing then print" the bar is at 30 when code 0 arrives and reads 0 afterwards,
    // so starting a print resets it; code 3 hides the progress widget but keeps the 70 just sent;
    // code -1 shows the strip with the playback button disabled.
    const std::vector<Case> cases = {
        {"slicing then print",
         {{-1, 50, {true, true, false, 0, "slicing", 0}},
          {0, 30, {true, true, true, 1, "running", 0}},
          {3, 70, {false, true, true, 0, "finished", 70}}}},
        {"print with pause and resume",
         {{0, -1, {true, true, true, 1, "running", 0}},
          {1, 40, {true, false, true, 0, "pause", 40}},
          {2, 45, {true, true, true, 1, "running", 45}},
          {3, 60, {false, true, true, 0, "finished", 60}}}},
        {"unknown codes change nothing but enable the button",
         {{-1, -1, {true, true, false, 0, "slicing", 0}},
          {7, 20, {true, true, true, 0, "slicing", 20}}}},
        {"code 0 while hidden resets the bar",
         {{3, 80, {false, false, true, 0, "finished", 80}},
          {0, -1, {true, true, true, 1, "running", 0}}}},
    };
    // Each case starts with TearDown then SetUp, so a new panel and machine carry no state over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.code);
            if (step.percentBefore >= 0)
                panel->processOnlinePercent(step.percentBefore);
            panel->processOnlinePrint(step.code);
            const StripView got = view();
            EXPECT_EQ(got.progressShown, step.expected.progressShown);
            EXPECT_EQ(got.playChecked, step.expected.playChecked);
            EXPECT_EQ(got.playEnabled, step.expected.playEnabled);
            EXPECT_EQ(text(), QString::fromLatin1(step.expected.text));
            EXPECT_EQ(got.bar, step.expected.bar);
            // "paused" reads as not running: the button then asks to resume.
            EXPECT_EQ(playState(), step.expected.playState == 1 ? 1 : 0);
        }
    }
}

TEST_F(PanelTest, StripStaysInTheCornerAsItGrowsAndShrinks)
{
    // Both the owner and the panel are shown first, so the geometry read below comes from a real
    // layout pass.
    owner.show();
    panel->showPanel();
    const QSize idle = panel->size();
    for (int code : {Slicing, PrintStarted, PrintPaused, PrintEnded, PrintStarted, PrintEnded}) {
        SCOPED_TRACE(code);
        panel->processOnlinePrint(code);
        // The layout's own pass after the texts changed must not move the corner either.
        QCoreApplication::processEvents();
        // After every code, and after the layout's own queued pass, the panel's bottom-right must
        // equal owner.geometry().bottomRight(), whatever width the new texts give it.
        EXPECT_EQ(panel->geometry().bottomRight(), owner.geometry().bottomRight());
    }
    // Ending a print brings the strip back to its idle size, and starting one widens it again.
    EXPECT_EQ(panel->size(), idle);
    panel->processOnlinePrint(PrintStarted);
    EXPECT_GT(panel->width(), idle.width());
}

TEST_F(PanelTest, PercentagesOutsideTheRangeAreIgnored)
{
    const struct {
        int value;
        int bar;
    } cases[] = {{0, 0}, {42, 42}, {100, 100}, {-5, 100}, {101, 100}, {7, 7}, {250, 7}};
    for (const auto& c : cases) {
        panel->processOnlinePercent(c.value);
        EXPECT_EQ(child<QProgressBar>("progressBar")->value(), c.bar) << c.value;
    }
}

TEST_F(PanelTest, ButtonsQueueRequests)
{
    // The spy counts stopSlicing over the whole test, so the later check still expects 1.
    QSignalSpy stop(panel, &PrintProgressPanel::stopSlicing);
    // Idle: resume.
    child<QToolButton>("tbPlayback")->click();
    // Before any state code, a click of the playback button queues ResumePrint.
    EXPECT_EQ(machine->thread.queuedCodes(), QList<int>{ResumePrint});

    // Abort while slicing: stopSlicing and CancelPrint.
    panel->processOnlinePrint(Slicing);
    // Abort while slicing both emits stopSlicing and queues CancelPrint; the queue keeps every
    // earlier code in order.
    child<QToolButton>("tbAbort")->click();
    EXPECT_EQ(stop.count(), 1);
    EXPECT_EQ(machine->thread.queuedCodes(), (QList<int>{ResumePrint, CancelPrint}));

    // Running: pause; abort sends CancelPrint alone.
    panel->processOnlinePrint(PrintStarted);
    child<QToolButton>("tbPlayback")->click();
    // Abort while running queues CancelPrint without a second stopSlicing.
    child<QToolButton>("tbAbort")->click();
    EXPECT_EQ(stop.count(), 1);
    EXPECT_EQ(machine->thread.queuedCodes(), (QList<int>{ResumePrint, CancelPrint, PausePrint, CancelPrint}));

    // Paused: resume.
    panel->processOnlinePrint(PrintPaused);
    child<QToolButton>("tbPlayback")->click();
    EXPECT_EQ(machine->thread.queuedCodes().last(), ResumePrint);
}

TEST_F(PanelTest, NoMachineMakesClicksHarmless)
{
    // With no machine nothing reaches the fixture's machine, but abort during slicing still emits
    // stopSlicing; the earlier abort, while running, does not.
    machineInstance = nullptr;
    QSignalSpy stop(panel, &PrintProgressPanel::stopSlicing);
    panel->processOnlinePrint(PrintStarted);
    child<QToolButton>("tbPlayback")->click();
    child<QToolButton>("tbAbort")->click();
    panel->processOnlinePrint(Slicing);
    child<QToolButton>("tbAbort")->click();
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(machine->thread.queuedCodes().isEmpty());
}

TEST_F(PanelTest, NullMachineKeepsTheLabel)
{
    // A null name leaves the label text set by the form, trailing space included.
    panel->setMachineName(nullptr);
    EXPECT_EQ(child<QLabel>("labelMachine")->text(), "Ormak ");
}

TEST_F(PanelTest, FormMatchesItsTable)
{
    // Pins what the form sets: the outer layout's order, fixed size constraint and margins, the
    // inner layouts' zero spacing, the buttons' icon sizes, the label's font and the bar's 0 to
    // 100 range and colour.
    EXPECT_EQ(panel->objectName(), "PrintProgressPanel");
    EXPECT_EQ(panel->windowTitle(), "Form");
    EXPECT_EQ(panel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(panel->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_TRUE(child<QWidget>("widgetProgress")->isHidden());

    auto* outer = qobject_cast<QHBoxLayout*>(panel->layout());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->objectName(), "horizontalLayout_2");
    EXPECT_EQ(outer->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(outer->contentsMargins(), QMargins(5, 0, 0, 0));
    EXPECT_EQ(outer->itemAt(0)->widget()->objectName(), "widgetProgress");
    EXPECT_EQ(outer->itemAt(1)->widget()->objectName(), "labelMachine");
    EXPECT_EQ(outer->itemAt(2)->widget()->objectName(), "toolButton");

    auto* inner = child<QVBoxLayout>("verticalLayout_2");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->spacing(), 0);
    EXPECT_EQ(inner->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(child<QHBoxLayout>("horizontalLayout")->spacing(), 0);

    auto* play = child<QToolButton>("tbPlayback");
    EXPECT_TRUE(play->isCheckable());
    EXPECT_FALSE(play->isChecked());
    EXPECT_EQ(play->iconSize(), QSize(40, 40));
    EXPECT_EQ(play->text(), "1");
    // The checkable playback button has an image in both its checked and unchecked states.
    EXPECT_FALSE(play->icon().pixmap(40, 40, QIcon::Normal, QIcon::On).isNull());
    EXPECT_FALSE(play->icon().pixmap(40, 40, QIcon::Normal, QIcon::Off).isNull());
    EXPECT_EQ(child<QToolButton>("tbAbort")->iconSize(), QSize(40, 40));
    EXPECT_FALSE(child<QToolButton>("tbAbort")->icon().isNull());
    EXPECT_EQ(child<QToolButton>("toolButton")->iconSize(), QSize(70, 70));
    EXPECT_TRUE(child<QToolButton>("toolButton")->text().isEmpty());
    EXPECT_TRUE(child<QToolButton>("toolButton")->styleSheet().contains("border: none"));

    // The resource images are read directly to pin their sizes to the icon sizes set on the
    // buttons.
    const QImage pause(":/Images/resource/Pause.png");
    EXPECT_EQ(pause.size(), QSize(40, 40));
    EXPECT_TRUE(pause.hasAlphaChannel());
    EXPECT_EQ(QImage(":/Images/resource/printer.png").size(), QSize(70, 70));

    auto* label = child<QLabel>("labelMachine");
    EXPECT_EQ(label->text(), "Ormak ");
    EXPECT_EQ(label->font().pointSize(), 16);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(child<QLabel>("tlProgressInfo")->text(), "Printing");
    auto* bar = child<QProgressBar>("progressBar");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_TRUE(bar->styleSheet().contains("background: rgb(239, 130, 0)"));
}
