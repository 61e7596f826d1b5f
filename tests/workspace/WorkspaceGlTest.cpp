// The 3D view on OpenGL in a 400x300 test window (Xvfb, Mesa).
#include "ShaderMaterials.h"
#include "TolvexCamera.h"
#include "TolvexNode.h"
#include "WorkspaceTestSupport.h"
#include "qirrlichtwidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>

using namespace irr;

namespace {

// Sum of absolute red, green and blue differences, alpha ignored, from 0 to 765; e.g. (255, 0, 0)
// against (0, 0, 0) gives 255. The pixel checks below compare it with 60, 30, 20 and 6.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Runs the scene inside a shown QIrrlichtWidget so frames are drawn and read back from the screen;
// s() is the widget's scene.
class GlViewTest : public SceneTest {
protected:
    void SetUp() override
    {
        // The media files are copied into the test tree before the widget exists; a failed copy
        // stops SetUp.
        ASSERT_TRUE(tree.copyPart("media"));
        MachineConfigRegistry::replaceInstanceForTesting();
        view = std::make_unique<QIrrlichtWidget>();
        view->resize(400, 300);
        view->show();
        // init runs only after the window is exposed, so the device gets a mapped native window of
        // the resized size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->init();
        ASSERT_NE(view->scene(), nullptr);
        // Only the OpenGL driver is accepted; any other driver fails SetUp.
        ASSERT_EQ(view->scene()->driver()->getDriverType(), video::EDT_OPENGL);
        // Fixed camera: no preset flight.
        view->scene()->setCameraView(int(CameraViewMode::Idle));
        // Fixed angles of 160 and 35 keep projected points and sampled pixels the same from run to
        // run.
        view->scene()->cameraAnimator()->setAngles(160, 35);
    }
    void TearDown() override { view.reset(); }

    WorkspaceScene* s() { return view->scene(); }
    // Waits until every frame asked for is drawn; the view syncs with the X server after
    // each, so a grab then shows it.
    bool settled()
    {
        QCoreApplication::processEvents();
        // Gives up after 10 seconds and returns false if a frame is still pending.
        return QTest::qWaitFor([&] { return !view->framePending(); }, 10000);
    }
    // Reads the window from the screen, so it holds what was shown, not an internal buffer.
    QImage grab() { return QGuiApplication::primaryScreen()->grabWindow(view->winId()).toImage(); }
    // The window as the frame that a change asks for shows it; the change must draw.
    QImage after(const std::function<void()>& change)
    {
        EXPECT_TRUE(settled());
        // The frame counter is taken before the change; a change that requests no new frame fails
        // the wait instead of returning an older image.
        const quint64 before = view->framesDrawn();
        change();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->framePending() && view->framesDrawn() > before; }, 10000))
            << "the change drew no frame";
        return grab();
    }
    // The window once the view is at rest.
    QImage frame()
    {
        EXPECT_TRUE(settled());
        return grab();
    }
    // For changes made behind the scene's back (an Irrlicht node or a shader constant).
    QImage redrawn(const std::function<void()>& change)
    {
        return after([&] {
            change();
            // Changes the scene is not told about request a frame themselves, otherwise after()
            // would wait in vain.
            view->requestFrame();
        });
    }
    QPoint project(const vector3df& p)
    {
        // The window pixel of a world point under the current camera.
        const core::position2di q = s()->screenPositionOf(p);
        return QPoint(q.X, q.Y);
    }
    TqModelNodeDecorator* loadIn(const QString& path)
    {
        EXPECT_TRUE(s()->loadModel(path));
        // A loaded model is appended, so the last index is the new one.
        return s()->model(s()->modelCount() - 1);
    }
    void send(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Both the widget-local and the global position are set, the global one through
        // mapToGlobal.
        QMouseEvent e(type, QPointF(p), QPointF(view->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }

    std::unique_ptr<QIrrlichtWidget> view;
};

} // namespace

TEST_F(GlViewTest, ShadersCompileAndTheFourMaterialsLookDifferent)
{
    TqModelNodeDecorator* m = nullptr;
    // Pixel (5, 5) of the first frame is taken as the background colour.
    const QRgb clear = after([&] { m = loadIn(cubeFile("cube.stl", {-20, -20, -20}, {20, 20, 20})); }).pixel(5, 5);
    // With OpenGL all four material types are non-negative, where the fixture scene in the scene
    // tests gets -1.
    for (int type : {m->materialLeft(), m->materialRight(), m->materialSelectedLeft(), m->materialSelectedRight()})
        EXPECT_GE(type, 0);
    const QPoint centre = project({0, 0, 0});
    std::vector<QRgb> colours;
    // Each selection and extruder pair is drawn in its own frame and the centre pixel of the cube
    // is kept.
    for (const auto& [selected, extruder] : {std::pair{false, 0}, {false, 1}, {true, 0}, {true, 1}}) {
        colours.push_back(after([&] {
                              m->setSelected(selected);
                              m->setExtruder(extruder);
                          }).pixel(centre));
    }
    // Every colour must be more than 60 from the background and from each other colour.
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_GT(distance(colours[i], clear), 60) << i;
        for (size_t j = i + 1; j < colours.size(); ++j)
            EXPECT_GT(distance(colours[i], colours[j]), 60) << i << " " << j;
    }
    const QRgb dark = redrawn([] { TqShaderCallBack2::setShadeFactorForTesting(0); }).pixel(centre);
    // The shade factor is set through a static call, so it goes back to 1 before the comparison.
    TqShaderCallBack2::setShadeFactorForTesting(1);
    // The dark frame uses the same selected, extruder 1 state as colours[3], so its channel sum
    // must be at least 100 lower.
    EXPECT_LT(qRed(dark) + qGreen(dark) + qBlue(dark), qRed(colours[3]) + qGreen(colours[3]) + qBlue(colours[3]) - 100);
}

TEST_F(GlViewTest, GridShowsAndAClickShowsTheSelectedColour)
{
    ASSERT_TRUE(settled()); // the camera stands where the start frames put it
    const QPoint centre = project({0, 0, 0});
    const QRgb withGrid = frame().pixel(centre);
    // Hiding the grid must change the centre pixel by more than 30; the grid is shown again before
    // the model loads.
    const QRgb without = redrawn([&] { s()->grid()->setVisible(false); }).pixel(centre);
    EXPECT_GT(distance(withGrid, without), 30);
    redrawn([&] { s()->grid()->setVisible(true); });

    TqModelNodeDecorator* m = nullptr;
    const QImage loaded = after([&] { m = loadIn(cubeFile("cube.stl", {-20, -20, 0}, {20, 20, 40})); });
    const QPoint at = project(m->worldBox().getCenter());
    const QRgb plain = loaded.pixel(at);
    const QImage picked = after([&] {
        // Press and release at one point with no move between is a click, which selects the model.
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    });
    EXPECT_TRUE(m->isSelected());
    EXPECT_GT(distance(picked.pixel(at), plain), 60);
}

TEST_F(GlViewTest, WarningPlaneShowsWhileAModelCrossesTheSide)
{
    const QImage plate = after([&] { s()->setMachine(machine(200, 100, 150)); });
    // (100, 30, 120) lies on the +X side of the 200x100x150 volume: Y within ±50, Z within 0..150.
    const QPoint side = project({100, 30, 120});
    const QRgb inside = plate.pixel(side);
    TqModelNodeDecorator* m = nullptr;
    const QRgb crossing = after([&] {
                              m = loadIn(cubeFile("cube.stl", {-5, -5, 0}, {5, 5, 10}));
                              // At X 97 the cube reaches 102 past the +X side, while Y -45..-35
                              // stays inside ±50, so only +X is crossed.
                              m->setPosition({97, -40, 0});
                          }).pixel(side);
    EXPECT_EQ(s()->buildVolume()->warningFace(), FacePlusX);
    EXPECT_GT(distance(crossing, inside), 20);
    // Back at the origin the side pixel must be within 6 of the plain frame, and moving out again
    // must bring the plane back.
    EXPECT_LE(distance(after([&] { m->setPosition({0, 0, 0}); }).pixel(side), inside), 6);
    EXPECT_GT(distance(after([&] { m->setPosition({97, -40, 0}); }).pixel(side), inside), 20);
    const QImage emptied = after([&] {
        s()->selectAll();
        s()->deleteSelected();
    });
    // Deleting the only crossing model must clear the plane.
    EXPECT_LE(distance(emptied.pixel(side), inside), 6);
}

TEST_F(GlViewTest, RightClickWithoutMovingOpensTheModePanel)
{
    ASSERT_TRUE(settled());
    const QPoint at(120, 80);
    send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QWidget* panel = view->modePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The panel opens at the click point in global coordinates.
    EXPECT_EQ(panel->geometry().topLeft(), view->mapToGlobal(at));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(panel->palette().color(QPalette::Active, QPalette::Window), QColor(100, 100, 100, 255));
    EXPECT_EQ(panel->palette().color(QPalette::Inactive, QPalette::Window), QColor(100, 100, 100, 255));
    // Opacity is rounded to two places before comparing with 0.9.
    EXPECT_DOUBLE_EQ(std::round(panel->windowOpacity() * 100) / 100, 0.9);
    // Calling showModePanel while the panel is open is expected to close it.
    view->showModePanel(10, 10);
    EXPECT_FALSE(panel->isVisible());

    // With a move between press and release: an orbit, no panel.
    send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    // A 30 pixel move between press and release turns the right drag into an orbit.
    send(QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(GlViewTest, LeftDragOrbitsOnlyInViewMode)
{
    TolvexCamera* camera = s()->cameraAnimator();
    for (WorkspaceMode mode : {WorkspaceMode::View, WorkspaceMode::Move, WorkspaceMode::Scale}) {
        s()->setMode(mode);
        camera->setAngles(160, 35);
        ASSERT_TRUE(settled());
        // The move before the press sets the pointer position the drag starts from.
        send(QEvent::MouseMove, QPoint(200, 150), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
        s()->render();
        send(QEvent::MouseMove, QPoint(240, 150), Qt::NoButton, Qt::LeftButton);
        s()->render();
        send(QEvent::MouseButtonRelease, QPoint(240, 150), Qt::LeftButton, Qt::NoButton);
        s()->render();
        // A 40 pixel drag in View mode is expected to turn rotX by 150 degrees, from 160 to 310;
        // other modes must leave it at 160.
        if (mode == WorkspaceMode::View)
            EXPECT_NEAR(camera->rotX(), 160 + 150, 1e-2);
        else
            EXPECT_FLOAT_EQ(camera->rotX(), 160) << int(mode);
    }
}

TEST_F(GlViewTest, ResizeKeepsTheViewAtTheWidgetsDevicePixels)
{
    view->resize(500, 200);
    QApplication::processEvents();
    const int ratio = s()->pixelRatio();
    // The driver size is in device pixels, so a ratio of 2 would give 1000x400.
    EXPECT_EQ(s()->driver()->getScreenSize(), core::dimension2du(u32(500 * ratio), u32(200 * ratio)));
    // 500/200 = 2.5.
    EXPECT_FLOAT_EQ(s()->camera()->getAspectRatio(), 2.5f);
}
