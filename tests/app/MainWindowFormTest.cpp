/*
 * Builds the main window and compares its form with set expectations. A table gives each of the 28
 * named actions its text, shortcut, checkable and checked state, its menu or tool bar and its
 * place there, and, for tool bar entries, whether the on and off icon images differ. The first
 * test walks the table and checks that no other object named like an action exists. The second
 * test checks the menu bar order, the submenus in File, Device and Tool, the tool bar's layout and
 * style, and the window flags. The last test collects Qt's messages while the window is built and
 * looks for any complaint from connectSlotsByName.
 */
#include "ShellTestSupport.h"

#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>

namespace {

// One expected action. name is its object name and text is the visible text, compared exactly, so
// "Open " keeps its trailing space.
struct ActionRow {
    const char* name;
    const char* text;
    // Given in QKeySequence portable form; an empty string means no shortcut.
    const char* shortcut;
    bool checkable;
    bool checked;
    const char* container; // menu or tool bar object name
    int position;          // among the container's entries, separators counted
    // True when the checked and unchecked icon states draw different images; only tool bar rows
    // check it.
    bool twoImages;
};

// Help menu positions hold for a tree without help documents.
const ActionRow actionRows[] = {
    {"actionNew", "New", "Ctrl+N", false, false, "menuFile", 0, false},
    {"actionOpen", "Open ", "Ctrl+O", false, false, "menuFile", 1, false},
    {"actionAdd_2", "Add", "", false, false, "menuFile", 2, false},
    {"actionSave", "Save", "Ctrl+S", false, false, "menuFile", 6, false},
    {"actionSetting", "Setting", "", false, false, "menuFile", 8, false},
    {"actionExport", "Export", "Ctrl+E", false, false, "menuFile", 9, false},
    {"actionPrint", "Print", "Ctrl+P", false, false, "menuFile", 10, false},
    {"actionDuplicate", "Duplicate", "Ctrl+D", false, false, "menuEdit", 0, false},
    {"actionDelete", "Delete", "Del", false, false, "menuEdit", 1, false},
    {"actionSelect_All", "Select All", "Ctrl+A", false, false, "menuEdit", 3, false},
    {"actionDeselect_All", "Deselect All", "", false, false, "menuEdit", 4, false},
    {"actionHome_View", "Home View", "Ctrl+1", false, false, "menuView", 0, false},
    {"actionTop_View", "Top View", "Ctrl+2", false, false, "menuView", 1, false},
    {"actionSlide_View", "Slide View", "Ctrl+3", false, false, "menuView", 2, false},
    {"actionFront_View", "Front View", "Ctrl+4", false, false, "menuView", 3, false},
    {"actionCalibrate_Print_Size", "Calibrate Print Size", "", false, false, "menuTool", 0, false},
    {"actionMesh_fix", "Mesh Fix", "", false, false, "menuTool", 1, false},
    {"actionHelp", "Online Help", "F1", false, false, "menuHelp", 0, false},
    {"actionCheck_new_version", "Check for Updates", "", false, false, "menuHelp", 1, false},
    {"actionAbout", "About", "", false, false, "menuHelp", 2, false},
    {"actionAdd", "Add", "", true, false, "mainToolBar", 0, false},
    {"actionMake", "Setting", "", false, false, "mainToolBar", 1, true},
    {"actionExport_2", "Export", "", false, false, "mainToolBar", 2, true},
    {"actionView", "View", "", true, true, "mainToolBar", 4, true},
    {"actionMove", "Move", "", true, false, "mainToolBar", 5, true},
    {"actionScale", "Scale", "", true, false, "mainToolBar", 6, true},
    {"actionTurn", "Turn", "", true, false, "mainToolBar", 7, true},
    {"actionObject", "Object", "", true, false, "mainToolBar", 8, true},
};

// Renders both states at the tool bar's 50 by 50 size in Normal mode. An icon with no separate
// image for one state gives the same image for both.
bool sameImage(const QIcon& icon, QIcon::State a, QIcon::State b)
{
    return icon.pixmap(QSize(50, 50), QIcon::Normal, a).toImage()
           == icon.pixmap(QSize(50, 50), QIcon::Normal, b).toImage();
}

// A plain message handler cannot capture anything, so the collected text lives in this
// namespace-level list.
QStringList messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

} // namespace

TEST_F(ShellTest, FormActionsMatchTheTable)
{
    auto window = makeWindow();
    // 28 is the table's row count, so together with the lookups below, every action named this way
    // is in the table.
    EXPECT_EQ(window->findChildren<QAction*>(QRegularExpression("^action")).size(), 28);
    for (const ActionRow& row : actionRows) {
        SCOPED_TRACE(row.name);
        QAction* action = findAction(window.get(), row.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), row.text);
        // PortableText keeps the expected strings the same on every platform.
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), row.shortcut);
        EXPECT_EQ(action->isCheckable(), row.checkable);
        EXPECT_EQ(action->isChecked(), row.checked);

        // A name that is not a menu is looked up as a tool bar; if neither is found, the list
        // stays empty and the row fails.
        QList<QAction*> entries;
        if (auto* menu = findMenu(window.get(), row.container))
            entries = menu->actions();
        else if (auto* bar = window->findChild<QToolBar*>(row.container))
            entries = bar->actions();
        ASSERT_FALSE(entries.isEmpty()) << row.container;
        // Positions count separators, so the tool bar's mode buttons start at 4.
        EXPECT_EQ(entries.indexOf(action), row.position);

        if (QString(row.container) == "mainToolBar") {
            ASSERT_FALSE(action->icon().isNull());
            // Rows without two images must show one image for both states.
            EXPECT_EQ(sameImage(action->icon(), QIcon::Off, QIcon::On), !row.twoImages);
        }
    }
    EXPECT_EQ(findAction(window.get(), "actionExport_2")->toolTip(), "Export");
}

TEST_F(ShellTest, FormMenusToolBarAndFlags)
{
    auto window = makeWindow();
    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->windowTitle(), "Tolvex");
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->centralWidget()->objectName(), "irrlichtWidget");

    QStringList titles, names;
    for (QAction* entry : window->menuBar()->actions()) {
        titles << entry->text();
        names << entry->menu()->objectName();
    }
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Device", "Tool", "Help"}));
    EXPECT_EQ(names, QStringList({"menuFile", "menuEdit", "menuView", "menuDevice", "menuTool", "menuHelp"}));
    // Separators appear as "|" in the expected list, which is why Save sits at 6 and Setting at 8
    // in the table.
    EXPECT_EQ(entryTexts(findMenu(window.get(), "menuFile")),
              QStringList({"New", "Open ", "Add", "Recent", "Examples", "|", "Save", "|", "Setting",
                           "Export", "Print"}));
    // Recent and Examples are submenus at entries 3 and 4 of File.
    EXPECT_EQ(findMenu(window.get(), "menuFile")->actions().at(3)->menu()->objectName(), "menuRecent");
    EXPECT_EQ(findMenu(window.get(), "menuFile")->actions().at(4)->menu()->objectName(), "menuExamples");
    const QList<QAction*> device = findMenu(window.get(), "menuDevice")->actions();
    ASSERT_EQ(device.size(), 2);
    EXPECT_EQ(device.at(0)->menu()->objectName(), "menuConnect_to_a_New_Device");
    EXPECT_EQ(device.at(0)->text(), "Connect to a New Device");
    EXPECT_EQ(device.at(1)->menu()->objectName(), "menuSelect_Type_of_Device");
    EXPECT_EQ(device.at(1)->text(), "Select Type of Device");
    // Entry 2 of Tool, after the two tool actions, is the slicer submenu.
    EXPECT_EQ(findMenu(window.get(), "menuTool")->actions().at(2)->menu()->objectName(), "menuSlicer");

    auto* bar = window->findChild<QToolBar*>("mainToolBar");
    ASSERT_NE(bar, nullptr);
    QStringList order;
    for (QAction* action : bar->actions())
        order << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    EXPECT_EQ(order, QStringList({"actionAdd", "actionMake", "actionExport_2", "|", "actionView",
                                  "actionMove", "actionScale", "actionTurn", "actionObject"}));
    EXPECT_EQ(bar->iconSize(), QSize(50, 50));
    EXPECT_EQ(bar->baseSize(), QSize(0, 50));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_EQ(bar->allowedAreas(), Qt::LeftToolBarArea | Qt::TopToolBarArea);
    EXPECT_EQ(window->toolBarArea(bar), Qt::LeftToolBarArea);
    EXPECT_TRUE(bar->styleSheet().contains("rgba(100,100,100, 0.8)"));
    EXPECT_TRUE(bar->styleSheet().contains("rgba(140,140,140, 1)"));
    EXPECT_TRUE(bar->styleSheet().contains("spacing: 2px"));

    const Qt::WindowFlags flags = window->windowFlags();
    // The type bits alone must be a plain window; the hints are checked one by one below.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    for (Qt::WindowType hint : {Qt::CustomizeWindowHint, Qt::WindowTitleHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(hint)) << hint;
}

TEST_F(ShellTest, BuildingTheWindowBindsEverySlotByName)
{
    messages.clear();
    // The handler is in place only while the window is built and is put back at once, so later
    // output goes where it did before.
    QtMessageHandler previous = qInstallMessageHandler(collect);
    auto window = makeWindow();
    qInstallMessageHandler(previous);
    // Qt's automatic slot connection reports each slot named like a handler that finds no matching
    // signal, and no such report may appear.
    for (const QString& message : messages)
        EXPECT_FALSE(message.contains("connectSlotsByName")) << qPrintable(message);
}
