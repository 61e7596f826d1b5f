// A right click on the 3D view pops up the Move panel in its grey, on a real X server.
#include "ShellTestSupport.h"

#include "../workspace/WorkspaceTestSupport.h"

#include "WorkspaceScene.h"
#include "moveActionPanel.h"
#include "workspace/qirrlichtwidget.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtTest/QTest>

class ModePanelOnScreen : public ShellTest {};

TEST_F(ModePanelOnScreen, RightClickShowsTheMovePanelAtThePointer)
{
    useTree({"media"});
    auto window = makeWindow();
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->postShowInit();
    auto* view = window->findChild<QIrrlichtWidget*>();
    WorkspaceScene* scene = view->scene();
    ASSERT_NE(scene, nullptr);
    tree->writeFile("m/cube.stl", binaryStl(boxFacets({0, 0, 0}, {20, 20, 20})));
    ASSERT_TRUE(scene->loadModel(tree->path() + "m/cube.stl"));
    findAction(window.get(), "actionMove")->trigger();
    ASSERT_EQ(scene->mode(), WorkspaceMode::Move);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->framePending(); }, 10000));

    const QPoint at(120, 100);
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(view, Qt::RightButton, Qt::NoModifier, at);
    QWidget* panel = view->modePanel();
    ASSERT_NE(qobject_cast<moveActionPanel*>(panel), nullptr);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_EQ(panel->geometry().topLeft(), view->mapToGlobal(at));
    EXPECT_NEAR(panel->windowOpacity(), 0.9, 0.005); // stored in 8 bits

    // A blank spot right of the spin boxes, near the top; the panel paints after it is
    // exposed, so the grab waits for its grey.
    const QPoint spot = panel->geometry().topLeft() + QPoint(252, 6);
    const QRgb grey = QColor(100, 100, 100).rgb() & 0xffffff;
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shown;
    const bool greyShown = QTest::qWaitFor([&] {
        shown = screen->grabWindow(0).toImage();
        return (shown.pixel(spot) & 0xffffff) == grey;
    }, 10000);
    QString folder = qEnvironmentVariable("TOLVEX_ARTEFACT_DIR");
    if (folder.isEmpty())
        folder = QDir::currentPath() + "/test-output/panels";
    QDir().mkpath(folder);
    shown.save(folder + "/move_panel.png");
    EXPECT_TRUE(greyShown) << std::hex << shown.pixel(spot);

    // Hidden, the spot shows the 3D view again: the view draws on the expose.
    const quint64 drawn = view->framesDrawn();
    panel->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return (screen->grabWindow(0).toImage().pixel(spot) & 0xffffff) != grey;
    }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->framesDrawn() > drawn && !view->framePending(); }, 10000))
        << "the view did not draw where the panel was";
}
