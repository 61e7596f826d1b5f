// The 3D view widget headless: offscreen, so its scene runs on the null driver.
#include "WorkspaceTestSupport.h"
#include "qirrlichtwidget.h"

#include <QApplication>

TEST_F(SceneTest, OpeningAGroupPanelZeroesThatModesReference)
{
    QIrrlichtWidget view;
    EXPECT_EQ(view.scene(), nullptr);
    view.showModePanel(0, 0); // before init: nothing
    view.resize(400, 300);
    view.init();
    WorkspaceScene* s = view.scene();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->driver()->getDriverType(), irr::video::EDT_NULL);
    ASSERT_TRUE(s->loadModel(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1})));
    ASSERT_TRUE(s->loadModel(cubeFile("b.stl", {0, 0, 0}, {1, 1, 1})));
    s->selectAll();
    struct Case {
        WorkspaceMode mode;
        irr::core::vector3df (WorkspaceScene::*reference)() const;
    } cases[] = {{WorkspaceMode::Move, &WorkspaceScene::moveReferenceValue},
                 {WorkspaceMode::Scale, &WorkspaceScene::scaleReferenceValue},
                 {WorkspaceMode::Turn, &WorkspaceScene::turnReferenceValue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        s->setMode(c.mode);
        s->moveSelectedTo({5, 0, 0});
        s->rotateSelectedTo({0, 0, 5});
        s->scaleSelectedTo({5, 0, 0});
        EXPECT_FALSE(near3((s->*c.reference)(), {0, 0, 0}));
        view.showModePanel(20, 30);
        EXPECT_TRUE(near3((s->*c.reference)(), {0, 0, 0}));
        ASSERT_NE(view.modePanel(), nullptr);
        EXPECT_TRUE(view.modePanel()->isVisible());
        view.showModePanel(20, 30);
        EXPECT_FALSE(view.modePanel()->isVisible());
    }
}
