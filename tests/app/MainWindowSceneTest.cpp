// The window with the real scene (Irrlicht's null driver when headless).
#include "ShellTestSupport.h"

#include "PrintProgressPanel.h"
#include "TqModelNodeDecorator.h"
#include "WorkspaceScene.h"
#include "workspace/qirrlichtwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// The fixture uses a tree with machine, examples and media. The window is shown before
// postShowInit, so visibility and redraw can be tested; the scene comes from the widget named
// irrlichtWidget.
class SceneWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        useTree({"machine", "examples", "media"});
        window = makeWindow();
        window->show();
        window->postShowInit();
        scene = window->findChild<QIrrlichtWidget*>("irrlichtWidget")->scene();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        ShellTest::TearDown();
    }

    // Closes the window, answering the question with button; returns what was asked.
    QString closeAnswering(QMessageBox::StandardButton button, bool& closed)
    {
        QString asked;
        QTimer::singleShot(50, [button, &asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->windowTitle() + "|" + box->text();
            box->button(button)->click();
        });
        closed = window->close();
        return asked;
    }

    std::unique_ptr<TestWindow> window;
    WorkspaceScene* scene = nullptr;
};

TEST_F(SceneWindowTest, ClosingWithModelsAsksFirst)
{
    ASSERT_TRUE(scene->loadModel(tree->path() + "examples/cube.stl"));
    bool closed = true;
    // Answering No keeps the window visible and the loaded model in the scene.
    EXPECT_EQ(closeAnswering(QMessageBox::No, closed), "Tolvex|Are you sure you want to exit Tolvex?");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(scene->modelCount(), 1);

    EXPECT_EQ(closeAnswering(QMessageBox::Yes, closed), "Tolvex|Are you sure you want to exit Tolvex?");
    EXPECT_TRUE(closed);
}

// Both models start on extruder 0. Choosing the "Vorn Solo" device type moves every model to
// extruder 1 and disables actionObject.
TEST_F(SceneWindowTest, OneExtruderTypePutsEveryModelOnTheRight)
{
    ASSERT_TRUE(scene->loadModel(tree->path() + "examples/cube.stl"));
    ASSERT_TRUE(scene->loadModel(tree->path() + "examples/cylinder.stl"));
    scene->model(0)->setExtruder(0);
    scene->model(1)->setExtruder(0);
    QMenu* types = findMenu(window.get(), "menuSelect_Type_of_Device");
    for (QAction* action : types->actions()) {
        if (action->text() == "Vorn Solo")
            action->trigger();
    }
    EXPECT_EQ(scene->model(0)->extruder(), 1);
    EXPECT_EQ(scene->model(1)->extruder(), 1);
    EXPECT_FALSE(findAction(window.get(), "actionObject")->isEnabled());
}

TEST_F(SceneWindowTest, TheViewDrawsWhenThePrinterStripAppearsMovesOrGoes)
{
    auto* view = window->findChild<QIrrlichtWidget*>("irrlichtWidget");
    PrintProgressPanel* strip = window->printProgressPanel;
    // Runs pending events, then waits up to 10 s until the view has no frame pending. It returns
    // false on timeout, and the ASSERTs stop the test when that happens.
    const auto settled = [&] {
        QCoreApplication::processEvents();
        return QTest::qWaitFor([&] { return !view->framePending(); }, 10000);
    };
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"show", [&] { strip->showPanel(); }},
        {"window resized", [&] { window->resize(window->width() - 40, window->height() - 30); }},
        {"moved", [&] { strip->move(strip->pos() + QPoint(-25, -15)); }},
        {"hidden", [&] { strip->hide(); }},
    };
    // For each step, the view must first settle and then have a frame pending right after the
    // step. It must also draw at least one more frame than before once it settles again.
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(settled());
        const quint64 before = view->framesDrawn();
        step();
        EXPECT_TRUE(view->framePending());
        ASSERT_TRUE(settled());
        EXPECT_GT(view->framesDrawn(), before);
    }
}
