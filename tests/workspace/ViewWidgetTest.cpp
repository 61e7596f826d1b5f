// The 3D view widget headless: offscreen, so its scene runs on the null driver.
#include "CameraViewMode.h"
#include "TolvexCamera.h"
#include "WorkspaceTestSupport.h"
#include "qirrlichtwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <functional>

// Opening the mode panel sets the current mode's reference value to zero. A second call at the
// same point hides the panel again.
TEST_F(SceneTest, OpeningAGroupPanelZeroesThatModesReference)
{
    QIrrlichtWidget view;
    EXPECT_EQ(view.scene(), nullptr);
    // Before init there is no scene, and the call must do nothing.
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
        // A pointer to the reference getter lets one loop check all three modes.
        irr::core::vector3df (WorkspaceScene::*reference)() const;
    } cases[] = {{WorkspaceMode::Move, &WorkspaceScene::moveReferenceValue},
                 {WorkspaceMode::Scale, &WorkspaceScene::scaleReferenceValue},
                 {WorkspaceMode::Turn, &WorkspaceScene::turnReferenceValue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        s->setMode(c.mode);
        // All three changes are made, so the reference of whichever mode is current is non-zero.
        s->moveSelectedTo({5, 0, 0});
        s->rotateSelectedTo({0, 0, 5});
        s->scaleSelectedTo({5, 0, 0});
        EXPECT_FALSE(near3((s->*c.reference)(), {0, 0, 0}));
        // The panel opens at (20, 30) and zeroes only the reference of the current mode.
        view.showModePanel(20, 30);
        EXPECT_TRUE(near3((s->*c.reference)(), {0, 0, 0}));
        ASSERT_NE(view.modePanel(), nullptr);
        EXPECT_TRUE(view.modePanel()->isVisible());
        // The same call again toggles the panel off.
        view.showModePanel(20, 30);
        EXPECT_FALSE(view.modePanel()->isVisible());
    }
}

namespace {

// The view shown on the offscreen platform: its scene draws on the null driver, and the
// frame counter says when the view drew.
class ViewFrameTest : public SceneTest {
protected:
    // The view is shown before init, and it must come to rest before a test starts counting
    // frames.
    void SetUp() override
    {
        SceneTest::SetUp();
        view = std::make_unique<QIrrlichtWidget>();
        view->resize(400, 300);
        view->show();
        view->init();
        ASSERT_NE(view->scene(), nullptr);
        s = view->scene();
        ASSERT_TRUE(settled()) << "the start view never came to rest";
    }
    // The view, and the scene it owns, are destroyed before SceneTest's own teardown runs.
    void TearDown() override
    {
        view.reset();
        SceneTest::TearDown();
    }

    // Waits until no frame is due any more (paints already queued included); false when
    // the view keeps drawing.
    bool settled()
    {
        spin();
        // This polls for up to 10 seconds until no frame is pending, and returns false on a
        // timeout.
        return QTest::qWaitFor([&] { return !view->framePending(); }, 10000);
    }
    // Passes of the event loop; the view used to draw on each of them.
    void spin(int passes = 50)
    {
        // A fixed number of passes gives timers and queued paints a chance to run. A view that
        // drew on every pass would show up here as extra frames.
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();
    }
    void sendMouse(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The event carries both the local and the global pointer position, taken through
        // mapToGlobal.
        QMouseEvent e(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }

    std::unique_ptr<QIrrlichtWidget> view;
    // The scene pointer is borrowed from the view and is only valid while the view lives.
    WorkspaceScene* s = nullptr;
};

} // namespace

TEST_F(ViewFrameTest, AnUntouchedViewDrawsNothing)
{
    ASSERT_TRUE(s->loadModel(cubeFile("a.stl", {0, 0, 0}, {10, 10, 10})));
    s->selectAll();
    s->setMode(WorkspaceMode::Move);
    ASSERT_TRUE(settled());
    // After coming to rest, 100 more passes of the event loop must draw no frame and leave none
    // pending.
    const quint64 drawn = view->framesDrawn();
    spin(100);
    EXPECT_EQ(view->framesDrawn(), drawn);
    EXPECT_FALSE(view->framePending());
}

TEST_F(ViewFrameTest, EveryChangeThatShowsAsksForAFrameAndNothingElseDoes)
{
    const QString a = cubeFile("a.stl", {0, 0, 0}, {10, 10, 10});
    const QPoint middle(200, 150);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool draws;
    };
    // Each change either must ask for a frame and draw one, or must ask for none and leave the
    // count as it was. Only the hover and the key press draw nothing. The cases run in order and
    // share one scene, so a later case works on what the earlier ones left behind.
    const Case cases[] = {
        {"load", [&] { s->loadModel(a); }, true},
        {"select all", [&] { s->selectAll(); }, true},
        {"mode", [&] { s->setMode(WorkspaceMode::Scale); }, true},
        {"move", [&] { s->moveSelectedTo({5, 0, 0}); }, true},
        {"turn", [&] { s->rotateSelectedTo({0, 0, 30}); }, true},
        {"scale", [&] { s->scaleSelectedTo({2, 2, 2}); }, true},
        {"wheel in Scale mode", [&] {
             // An angle delta of 120 is one wheel notch forward; in Scale mode, it is the scale
             // case that draws.
             QWheelEvent e(QPointF(middle), QPointF(view->mapToGlobal(middle)), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view.get(), &e);
         }, true},
        {"extruder", [&] { s->setExtruderOfSelected(0); }, true},
        {"duplicate", [&] { s->duplicateSelected(); }, true},
        {"deselect", [&] { s->deselectAll(); }, true},
        {"machine", [&] { s->setMachine(machine(200, 100, 150)); }, true},
        {"camera view", [&] { s->setCameraView(int(CameraViewMode::Front)); }, true},
        {"mode View", [&] { s->setMode(WorkspaceMode::View); }, true},
        {"wheel zoom", [&] {
             // A notch the other way, sent in View mode, is the zoom case.
             QWheelEvent e(QPointF(middle), QPointF(view->mapToGlobal(middle)), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view.get(), &e);
         }, true},
        {"resize", [&] { view->resize(420, 310); }, true},
        {"hover", [&] { sendMouse(QEvent::MouseMove, middle + QPoint(30, 10), Qt::NoButton, Qt::NoButton); }, false},
        {"key", [&] {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
             QApplication::sendEvent(view.get(), &e);
         }, false},
        {"select all again", [&] { s->selectAll(); }, true},
        {"delete", [&] { s->deleteSelected(); }, true},
        {"load again", [&] { s->loadModel(a); }, true},
        {"clear", [&] { s->clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a view at rest, so the count taken before the change is stable.
        ASSERT_TRUE(settled());
        const quint64 before = view->framesDrawn();
        c.change();
        if (c.draws) {
            EXPECT_TRUE(view->framePending());
            ASSERT_TRUE(settled());
            EXPECT_GT(view->framesDrawn(), before);
        } else {
            EXPECT_FALSE(view->framePending());
            spin();
            EXPECT_EQ(view->framesDrawn(), before);
        }
    }
    // The final clear leaves no models.
    EXPECT_EQ(s->modelCount(), 0);
}

TEST_F(ViewFrameTest, AnOrbitDragDrawsWhileThePointerMovesAndStopsWithIt)
{
    TolvexCamera* camera = s->cameraAnimator();
    // Fixed starting angles make the final rotX after the drag a known value.
    camera->setAngles(160, 35);
    const QPoint start(200, 150);
    // A move before the press gives the drag a starting pointer position.
    sendMouse(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    sendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(view->framePending());
    ASSERT_TRUE(settled());
    for (int step = 1; step <= 4; ++step) {
        const quint64 before = view->framesDrawn();
        sendMouse(QEvent::MouseMove, start + QPoint(10 * step, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_TRUE(view->framePending()) << step;
        ASSERT_TRUE(settled());
        EXPECT_GT(view->framesDrawn(), before);
        // A pointer at rest draws nothing more, even with the button held.
        const quint64 atRest = view->framesDrawn();
        spin();
        EXPECT_EQ(view->framesDrawn(), atRest);
    }
    sendMouse(QEvent::MouseButtonRelease, start + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(settled());
    // Four steps of 10 pixels drag the pointer 40 pixels, which turns rotX by 150 from its start
    // of 160.
    EXPECT_NEAR(camera->rotX(), 160 + 150, 1e-2);
    const irr::core::vector3df shown = s->camera()->getPosition();
    // One more render must not move the camera, so the last frame drawn already showed it at rest.
    s->render();
    EXPECT_TRUE(near3(s->camera()->getPosition(), shown)) << "the last frame did not show the camera at rest";
}

TEST_F(ViewFrameTest, APresetFlightDrawsAtMostOncePerRefreshUntilItLands)
{
    // Starting away from the Top angles makes the flight last many frames.
    s->cameraAnimator()->setAngles(140, 18);
    const quint64 before = view->framesDrawn();
    QElapsedTimer clock;
    clock.start();
    s->setCameraView(int(CameraViewMode::Top));
    ASSERT_TRUE(settled());
    const qint64 took = clock.nsecsElapsed();
    // If the interval were 16 ms, 11 frames would have to take at least 10 * 15 ms = 150 ms.
    const quint64 frames = view->framesDrawn() - before;
    EXPECT_GT(frames, 10u);
    // Timers keep whole milliseconds: allow one per frame.
    EXPECT_GE(took, qint64(frames - 1) * (view->frameIntervalNs() - 1000000));
    TolvexCamera* camera = s->cameraAnimator();
    // A landed flight returns to Idle with the Top angles of 180 and 100.
    EXPECT_EQ(camera->viewMode(), int(CameraViewMode::Idle));
    EXPECT_FLOAT_EQ(camera->rotX(), 180);
    EXPECT_FLOAT_EQ(camera->rotY(), 100);
    const irr::core::vector3df shown = s->camera()->getPosition();
    s->render();
    EXPECT_TRUE(near3(s->camera()->getPosition(), shown)) << "the last frame did not show the landed camera";
}

TEST_F(ViewFrameTest, ArrowsMadeAfterTheSceneIsDrawnGetAFrameOfTheirOwn)
{
    ASSERT_TRUE(s->loadModel(cubeFile("a.stl", {0, 0, 0}, {10, 10, 10})));
    TqModelNodeDecorator* m = s->model(0);
    s->selectAll();
    s->setMode(WorkspaceMode::Move);
    ASSERT_TRUE(settled());
    const quint64 before = view->framesDrawn();
    // Moving the selection makes the arrow; the count check below needs the frame that draws it as
    // well.
    s->moveSelectedTo({10, 0, 0});
    ASSERT_TRUE(settled());
    // The overlay adds the arrow after the frame's nodes are drawn: one frame more shows it.
    EXPECT_GE(view->framesDrawn(), before + 2);
    ASSERT_NE(m->arrow(0), nullptr);
    // Only the first arrow exists, with a Y scale of 0.1, and the scene asks for no further frame.
    EXPECT_FLOAT_EQ(m->arrow(0)->getScale().Y, 0.1f);
    EXPECT_EQ(m->arrow(1), nullptr);
    EXPECT_FALSE(s->wantsAnotherFrame());
}

TEST_F(ViewFrameTest, AHiddenViewDrawsNothingAndDrawsAgainWhenShown)
{
    // While hidden, neither a load nor a camera flight draws a frame.
    view->hide();
    const quint64 hidden = view->framesDrawn();
    ASSERT_TRUE(s->loadModel(cubeFile("a.stl", {0, 0, 0}, {10, 10, 10})));
    s->setCameraView(int(CameraViewMode::Front));
    ASSERT_TRUE(settled());
    EXPECT_EQ(view->framesDrawn(), hidden);
    view->show();
    // Once shown again, the view draws, and the flight ends in Idle once it comes to rest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->framesDrawn() > hidden; }, 10000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(s->cameraAnimator()->viewMode(), int(CameraViewMode::Idle));
}
