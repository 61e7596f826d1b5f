/*
 * Checks pieces of the main window's frame one at a time. These are which dropped file names count
 * as an STL and whether a drag is accepted for them, and how the mode buttons keep a single check.
 * They also cover where the print progress strip sits, which context menu events the tool bar
 * filter swallows, and whether closing the window with nothing loaded ends the event loop.
 */
#include "ShellTestSupport.h"

#include "PrintProgressPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

TEST(StlPathFromMimeData, TakesTheFirstLowerOrUpperCaseStlFile)
{
    struct Row {
        QList<QUrl> urls;
        bool withUrls;
        QString expected;
    };
    // Only local files ending in lower or upper case .stl count, and the first such URL wins. A
    // mixed-case suffix, a folder named .stl, a web URL or text without URLs all give an empty
    // path.
    const Row rows[] = {
        {{QUrl::fromLocalFile("/d/a.txt"), QUrl::fromLocalFile("/d/b.stl"), QUrl::fromLocalFile("/d/c.STL")},
         true, "/d/b.stl"},
        {{QUrl::fromLocalFile("/d/c.STL"), QUrl::fromLocalFile("/d/b.stl")}, true, "/d/c.STL"},
        {{QUrl::fromLocalFile("/d/x.Stl")}, true, ""},
        {{QUrl::fromLocalFile("/d.stl/model")}, true, ""},
        {{QUrl("http://models.example/a.stl")}, true, ""},
        {{}, false, ""},
    };
    for (const Row& row : rows) {
        QMimeData data;
        if (row.withUrls)
            data.setUrls(row.urls);
        else
            data.setText("a.stl");
        EXPECT_EQ(stlPathFromMimeData(&data), row.expected);

        TempAppTree tree;
        // A fresh tree and window per row keep one row's state out of the next.
        TestWindow window;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starting out refused means an accepted event can only come from dragEnterEvent.
        enter.setAccepted(false);
        window.dragEnterEvent(&enter);
        EXPECT_EQ(enter.isAccepted(), !row.expected.isEmpty()) << qPrintable(row.expected);
    }
    EXPECT_EQ(stlPathFromMimeData(nullptr), "");
}

TEST_F(ShellTest, ModeButtonBecomesTheOnlyCheckedOne)
{
    auto window = makeWindow();
    QToolBar* bar = window->findChild<QToolBar*>("mainToolBar");
    findAction(window.get(), "actionAdd")->setChecked(true);
    // Index 5 is Move's tool bar position; the call also clears the Add button checked just
    // before.
    window->checkModeAction(5);
    QStringList checked;
    for (QAction* action : bar->actions())
        if (action->isChecked())
            checked << action->objectName();
    EXPECT_EQ(checked, QStringList({"actionMove"}));
    // Repeating the call keeps the same button checked rather than toggling it.
    window->checkModeAction(5);
    EXPECT_TRUE(findAction(window.get(), "actionMove")->isChecked());
}

TEST_F(ShellTest, ProgressStripFollowsTheWindowCorner)
{
    auto window = makeWindow();
    PrintProgressPanel* strip = window->printProgressPanel;
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->parentWidget(), window.get());
    EXPECT_FALSE(strip->isVisible());
    const Qt::WindowFlags flags = strip->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_NEAR(strip->windowOpacity(), 0.9, 0.01); // kept in 8 bits
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(strip->palette().color(group, QPalette::Window), QColor(100, 100, 100, 255));

    window->resize(700, 500);
    window->show();
    strip->showPanel();
    const QSize stripSize = strip->size();
    window->move(40, 30);
    QApplication::processEvents();
    // After a move, the strip's bottom-right corner lands on the window's; after a resize, it
    // follows again without changing size.
    EXPECT_EQ(strip->geometry().bottomRight(), window->geometry().bottomRight());
    window->resize(760, 520);
    QApplication::processEvents();
    EXPECT_EQ(strip->geometry().bottomRight(), window->geometry().bottomRight());
    EXPECT_EQ(strip->size(), stripSize);
}

TEST_F(ShellTest, ToolBarShowsNoMenuOnRightClick)
{
    auto window = makeWindow();
    QToolBar* bar = window->findChild<QToolBar*>("mainToolBar");
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(3, 3));
    // Only a mouse context menu on the tool bar is consumed; keyboard ones and other events pass
    // through.
    EXPECT_TRUE(window->eventFilter(bar, &mouse));
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(3, 3));
    EXPECT_FALSE(window->eventFilter(bar, &keyboard));
    // Without a printer, activation reaches the tool bar as usual.
    QEvent activate(QEvent::WindowActivate);
    EXPECT_FALSE(window->eventFilter(bar, &activate));
}

TEST_F(ShellTest, ClosingWithAnEmptyPlateEndsTheEventLoop)
{
    auto window = makeWindow();
    window->show();
    // Posted with zero delay so the close happens inside exec() below.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    bool timedOut = false;
    // A guard that ends the loop with 7 after five seconds, so a hang fails instead of blocking;
    // exec() returning 0 shows that the close ended the loop.
    QTimer::singleShot(5000, [&] {
        timedOut = true;
        QApplication::exit(7);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(window->isVisible());
}
