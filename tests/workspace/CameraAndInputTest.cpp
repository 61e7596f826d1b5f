/*
 * Tests the workspace camera and input handling on a SceneTest scene: wheel zoom and its limits,
 * the animated preset views, orbiting with the pointer, translating Qt keys to Irrlicht keys,
 * modifier keys, and dragging loaded models to move or turn them. Input is fed by calling the
 * scene's event handlers and the fixture's helpers directly. Camera checks render a frame first,
 * because the animator applies wheel, preset and orbit changes during rendering. Expected angles
 * are computed from the camera's animation step and its growth per frame, so changing that step
 * changes the numbers here.
 */
#include "TolvexCamera.h"
#include "WorkspaceCursorControl.h"
#include "WorkspaceTestSupport.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>

using namespace irr;

namespace {

// Builds a vertical wheel event at a fixed point. A delta of 120 is one standard wheel notch, and
// a negative delta turns the wheel the other way.
void wheel(WorkspaceScene& scene, int delta)
{
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    scene.wheelEvent(&e);
}

} // namespace

TEST_F(SceneTest, CameraZoomsWithinLimits)
{
    TolvexCamera* camera = scene->cameraAnimator();
    ASSERT_NE(camera, nullptr);
    for (int i = 0; i < 3; ++i) {
        wheel(*scene, 120);
        scene->render();
    }
    // Each notch of 120 changes the distance by 20 units. Three notches from the start distance of
    // 350 give 410.
    EXPECT_FLOAT_EQ(camera->getDistance(), 410);
    for (int i = 0; i < 60; ++i) {
        wheel(*scene, 120);
        scene->render();
    }
    // Sixty more notches would pass 1000, so the distance is clamped at 1000. Sixty notches the
    // other way are clamped at 100.
    EXPECT_FLOAT_EQ(camera->getDistance(), 1000);
    for (int i = 0; i < 60; ++i) {
        wheel(*scene, -120);
        scene->render();
    }
    EXPECT_FLOAT_EQ(camera->getDistance(), 100);
    // In Scale mode the wheel scales the selection instead.
    load(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1}));
    scene->selectAll();
    scene->setMode(WorkspaceMode::Scale);
    wheel(*scene, 120);
    scene->render();
    EXPECT_FLOAT_EQ(camera->getDistance(), 100);
    // In Scale mode one notch multiplies the selection's scale by 1.1 and leaves the camera at
    // 100.
    EXPECT_TRUE(near3(scene->model(0)->scale(), {1.1f, 1.1f, 1.1f}));
}

TEST_F(SceneTest, CameraPresetsAnimate)
{
    TolvexCamera* camera = scene->cameraAnimator();
    // Resets the step shared by all cameras, so that the angles below can be predicted from the
    // first frame.
    TolvexCamera::resetAnimationStep();
    // Start view (140, 35) approaching Home (160, 35).
    scene->render();
    // Each frame adds 0.00001 to the step and then turns by 1500 times the step. Frame one
    // therefore turns by 1500 × 0.000011 = 0.0165, giving 140.0165. Frame two turns by 1500 ×
    // 0.000021 = 0.0315 more.
    double step = 0.000001 + 0.00001;
    float x = float(140 + 1500 * step);
    EXPECT_FLOAT_EQ(camera->rotX(), x);
    EXPECT_FLOAT_EQ(camera->rotY(), 35);
    scene->render();
    step += 0.00001;
    x = float(x + 1500 * step);
    EXPECT_FLOAT_EQ(camera->rotX(), x);
    // The camera stands at the working angles: azimuth X, elevation 35, distance 350.
    const vector3df p = scene->camera()->getPosition();
    // The camera's position follows from its angles at distance 350. X and Z are checked against
    // the azimuth and elevation reached after two frames.
    EXPECT_NEAR(p.X, -350 * std::cos(35 * core::DEGTORAD) * std::sin(x * core::DEGTORAD), 1e-2);
    EXPECT_NEAR(p.Z, 350 * std::sin(35 * core::DEGTORAD), 1e-2);
    // The loop limit keeps a preset that never settles from hanging the test. Reaching Idle means
    // the target has been reached exactly.
    for (int i = 0; i < 1000 && camera->viewMode() != int(CameraViewMode::Idle); ++i)
        scene->render();
    EXPECT_EQ(camera->viewMode(), int(CameraViewMode::Idle));
    EXPECT_FLOAT_EQ(camera->rotX(), 160);
    // Arriving at the target resets the shared step to its base of 0.00001.
    EXPECT_DOUBLE_EQ(TolvexCamera::animationStep(), 0.00001);

    // Top: RotY first, one extra step per growing angle; placed at elevation 89.
    scene->setCameraView(int(CameraViewMode::Top));
    scene->render();
    // For Top, the elevation moves first, then the azimuth, each with its own step increase. With
    // a base of 0.00001, the elevation gets a step of 0.00002, so 35 + 0.03 = 35.03, and the
    // azimuth gets 0.00003, so 160 + 0.045.
    step = 0.00001 + 0.00001;
    const float y = float(35 + 1500 * step);
    EXPECT_FLOAT_EQ(camera->rotY(), y);
    step += 0.00001;
    EXPECT_FLOAT_EQ(camera->rotX(), float(160 + 1500 * step));
    for (int i = 0; i < 2000 && camera->viewMode() != int(CameraViewMode::Idle); ++i)
        scene->render();
    // The elevation angle reaches 100, but the camera is placed at an elevation of 89, as its Z
    // height shows.
    EXPECT_FLOAT_EQ(camera->rotY(), 100);
    const vector3df top = scene->camera()->getPosition();
    EXPECT_NEAR(top.Z, 350 * std::sin(89 * core::DEGTORAD), 1e-2);

    // A target below the current azimuth is taken at once.
    camera->setAngles(200, 35);
    scene->setCameraView(int(CameraViewMode::Home));
    scene->render();
    EXPECT_FLOAT_EQ(camera->rotX(), 160);

    // The orbit switch event ends a running preset, keeping the angles reached.
    camera->setAngles(0, 18);
    scene->setCameraView(int(CameraViewMode::Side));
    scene->render();
    const float reached = camera->rotX();
    EXPECT_GT(reached, 0);
    // Releasing the orbit button ends the Side preset. Two more frames leave the azimuth where it
    // stopped.
    scene->postCameraButtonEvent(false);
    scene->render();
    scene->render();
    EXPECT_FLOAT_EQ(camera->rotX(), reached);
}

TEST_F(SceneTest, OrbitFollowsThePointer)
{
    TolvexCamera* camera = scene->cameraAnimator();
    // Setting the Idle view first keeps any running preset from overriding the orbit.
    scene->setCameraView(int(CameraViewMode::Idle));
    camera->setAngles(140, 35);
    moveTo(QPoint(200, 150));
    scene->postCameraButtonEvent(true);
    scene->render(); // the orbit starts here
    moveTo(QPoint(240, 150)); // +0.1 of the 400 px width
    scene->render();
    scene->postCameraButtonEvent(false);
    scene->render();
    // The pointer moved 40 px across a 400 px wide view, which is 0.1 of the width. At 1500
    // degrees per full width, that turns the azimuth by 150. A horizontal move leaves the
    // elevation unchanged.
    EXPECT_NEAR(camera->rotX(), 140 + 150, 1e-2);
    EXPECT_NEAR(camera->rotY(), 35, 1e-3);
    // After a resize the pointer is relative to the new size.
    scene->resize(0, 0, 500, 300);
    moveTo(QPoint(250, 150));
    // After resizing to 500 px wide, a pointer at x = 250 is at relative position 0.5, and the
    // driver reports the new width.
    EXPECT_FLOAT_EQ(scene->cursorControl()->getRelativePosition().X, 0.5f);
    EXPECT_EQ(scene->driver()->getScreenSize().Width, 500u);
}

TEST(QtKeys, TranslateLettersDigitsAndArrowsOnly)
{
    // Each row gives a Qt key, the Irrlicht key code expected for it and the character expected
    // with it. Letters and digits carry their character. Arrows carry a key code and no character.
    // Any other key gives 0 for both.
    struct Case {
        int qt;
        int key;
        wchar_t c;
    } cases[] = {{Qt::Key_A, 0x41, L'A'}, {Qt::Key_Z, 0x5A, L'Z'}, {Qt::Key_0, 0x30, L'0'}, {Qt::Key_9, 0x39, L'9'},
                 {Qt::Key_Left, 0x25, 0},  {Qt::Key_Up, 0x26, 0},    {Qt::Key_Right, 0x27, 0}, {Qt::Key_Down, 0x28, 0},
                 {Qt::Key_Space, 0, 0},    {Qt::Key_Shift, 0, 0},    {Qt::Key_F1, 0, 0},       {0x60, 0, 0}};
    for (const Case& c : cases) {
        const auto [key, character] = qtKeyToIrrlichtKey(c.qt);
        EXPECT_EQ(key, c.key) << c.qt;
        EXPECT_EQ(character, c.c) << c.qt;
    }
}

// A held Ctrl or Shift is cleared by the next key pressed, even another modifier, and Shift is
// also cleared by its release.
TEST_F(SceneTest, ModifierKeysLastOnlyUntilTheNextKey)
{
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    scene->keyEvent(&ctrl, true);
    EXPECT_TRUE(scene->ctrlIsHeld());
    scene->keyEvent(&other, true);
    EXPECT_FALSE(scene->ctrlIsHeld());
    scene->keyEvent(&ctrl, true);
    scene->keyEvent(&shift, true);
    EXPECT_FALSE(scene->ctrlIsHeld());
    EXPECT_TRUE(scene->shiftIsHeld());
    scene->keyEvent(&shiftUp, false);
    EXPECT_FALSE(scene->shiftIsHeld());

    // After Ctrl and another key, a click selects only the clicked model.
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {-60, -10, 0}, {-40, 10, 20}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {40, -10, 0}, {60, 10, 20}));
    settle();
    click(screenOf(a));
    // Ctrl followed by B cancels Ctrl, so the second click replaces the selection instead of
    // adding to it.
    scene->keyEvent(&ctrl, true);
    scene->keyEvent(&other, true);
    click(screenOf(b));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
}

TEST_F(SceneTest, MoveDragStepsAndLifts)
{
    TqModelNodeDecorator* m = load(cubeFile("a.stl", {-10, -10, 0}, {10, 10, 20}));
    settle();
    scene->setMode(WorkspaceMode::Move);
    scene->selectAll();
    const QPoint start = screenOf(m);
    press(start);
    // The first move event of a drag only records the start point.
    moveTo(start, Qt::LeftButton); // the first move of a drag moves nothing
    EXPECT_TRUE(near3(m->absolutePosition(), {0, 0, 0}));
    // A move of 150 px in one event moves the model by only 1.5 mm, so the step per event is
    // limited. The model also stays on the plate at Z = 0.
    moveTo(start + QPoint(150, 0), Qt::LeftButton); // far in one event: still 1.5 mm
    EXPECT_NEAR(m->absolutePosition().getLength(), 1.5, 1e-3);
    EXPECT_FLOAT_EQ(m->absolutePosition().Z, 0);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    scene->keyEvent(&shift, true);
    const vector3df before = m->absolutePosition();
    // With Shift held, dragging 40 px upward lifts the model by 10 mm in Z.
    scene->dragMove(start.x(), start.y() - 40, true);
    EXPECT_NEAR(m->absolutePosition().Z - before.Z, 10, 1e-4);
    release(QPoint(5, 5));
    // The release lands away from the model. The move after it confirms that the drag has ended.
    moveTo(QPoint(5, 5));
    EXPECT_FALSE(m->dragging);
}

// Two models with different starting rotations must both turn by the same angle about Z, the one
// swept by the pointer around the centre of the first model.
TEST_F(SceneTest, TurnDragTurnsEveryModelByTheSameAngle)
{
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {-10, -10, 0}, {10, 10, 20}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {40, -10, 0}, {60, 10, 20}));
    b->setRotation({0, 0, 30});
    settle();
    scene->setMode(WorkspaceMode::Turn);
    scene->selectAll();
    const irr::core::position2di centre = scene->screenPositionOf(a->absolutePosition());
    const QPoint c(centre.X, centre.Y);
    press(c + QPoint(50, 0));
    moveTo(c + QPoint(50, 0), Qt::LeftButton); // starts; turns nothing
    EXPECT_FLOAT_EQ(a->rotation().Z, 0);
    EXPECT_FLOAT_EQ(b->rotation().Z, 30);
    // The pointer moves from 50 px to the right of the centre to 50 px above it, a quarter turn.
    // Its sign depends on the screen's y axis pointing down, so only the magnitude is checked.
    moveTo(c + QPoint(0, -50), Qt::LeftButton); // a quarter turn, pointer now straight up
    const float turned = a->rotation().Z;
    EXPECT_FLOAT_EQ(std::fabs(turned), 90);
    // The second model keeps its 30 degree offset, so the turn adds to its rotation and does not
    // overwrite it.
    EXPECT_FLOAT_EQ(b->rotation().Z - 30, turned);
    release(QPoint(5, 5));
    moveTo(QPoint(5, 5));
    EXPECT_FALSE(a->rotating);
    EXPECT_FALSE(b->rotating);
}
