/*
 * Orbits an Irrlicht camera around a tracked target. OnEvent only records the pointer, the wheel
 * delta, the requested view and the orbit switch. animateNode turns that state each frame into a
 * position on a sphere of radius distance. Turning is previewed during a drag and added to
 * RotX/RotY only when the drag ends. A requested preset makes both angles creep toward it with a
 * growing step shared by every instance, and the view becomes Idle once both match.
 */
#include "TolvexCamera.h"

#include <cmath>

using namespace irr;

namespace {

// Shared by every instance. It grows by 0.00001 on each frame of a flight, so the approach speeds
// up, and it changes back only through resetAnimationStep or on arrival.
double step = 0.000001;

struct Preset {
    f32 x;
    f32 y;
};

// Idle and every other unlisted mode have no preset and return false.
bool presetOf(int view, Preset& out)
{
    switch (CameraViewMode(view)) {
    case CameraViewMode::Home: out = {160, 35}; return true;
    case CameraViewMode::Top: out = {180, 100}; return true;
    case CameraViewMode::Side: out = {90, 18}; return true;
    case CameraViewMode::Front: out = {180, 18}; return true;
    default: return false;
    }
}

} // namespace

double TolvexCamera::animationStep()
{
    return step;
}

void TolvexCamera::resetAnimationStep()
{
    step = 0.000001;
}

TolvexCamera::TolvexCamera(gui::ICursorControl* cursor, f32 rotateSpeed, f32 zoomSpeed, f32 translationSpeed,
                           f32 distance)
    : cursor(cursor)
    , zoomSpeed(zoomSpeed)
    , rotateSpeed(rotateSpeed)
    , translateSpeed(translationSpeed)
    , distance(distance)
{
    // Starts the pointer at the real cursor position, so the first drag does not start from the
    // default (0.5, 0.5). The grab is paired with the drop in the destructor.
    if (cursor) {
        cursor->grab();
        const core::position2df p = cursor->getRelativePosition();
        pointer = core::vector2df(p.X, p.Y);
    }
}

TolvexCamera::~TolvexCamera()
{
    if (cursor)
        cursor->drop();
}

bool TolvexCamera::isMoving() const
{
    Preset preset;
    return wheel != 0 || (presetOf(view, preset) && !(RotX == preset.x && RotY == preset.y));
}

bool TolvexCamera::OnEvent(const SEvent& event)
{
    // UserData1 carries the view and UserData2 the orbit switch (1 means on). Returning false
    // leaves the event for other receivers.
    if (event.EventType == EET_USER_EVENT) {
        view = event.UserEvent.UserData1;
        orbitSwitch = event.UserEvent.UserData2 == 1;
        return false;
    }
    if (event.EventType != EET_MOUSE_INPUT_EVENT)
        return false;
    switch (event.MouseInput.Event) {
    case EMIE_MOUSE_MOVED:
        if (cursor) {
            const core::position2df p = cursor->getRelativePosition();
            pointer = core::vector2df(p.X, p.Y);
        }
        return true;
    case EMIE_MOUSE_WHEEL:
        // Only the latest delta is kept, so several wheel ticks between two frames are not added
        // together.
        wheel = event.MouseInput.Wheel;
        return true;
    // Buttons are consumed but do nothing; orbiting follows the switch sent in user events.
    case EMIE_LMOUSE_PRESSED_DOWN:
    case EMIE_RMOUSE_PRESSED_DOWN:
    case EMIE_MMOUSE_PRESSED_DOWN:
    case EMIE_LMOUSE_LEFT_UP:
    case EMIE_RMOUSE_LEFT_UP:
    case EMIE_MMOUSE_LEFT_UP:
        return true;
    default:
        return false;
    }
}

void TolvexCamera::animateNode(scene::ISceneNode* node, u32)
{
    if (!node || node->getType() != scene::ESNT_CAMERA)
        return;
    auto* camera = static_cast<scene::ICameraSceneNode*>(node);
    scene::ISceneManager* manager = camera->getSceneManager();
    if (!camera->isInputReceiverEnabled() || (manager && manager->getActiveCamera() != camera))
        return;

    // A new camera supplies the target. After that, any change made to the camera's target
    // elsewhere is added as a delta, so an outside pan moves the orbit centre.
    if (camera != lastCamera) {
        target = lastCameraTarget = camera->getTarget();
        lastCamera = camera;
    } else {
        target += camera->getTarget() - lastCameraTarget;
    }

    if (wheel != 0) {
        // Example: wheel 1 with zoomSpeed 200 adds 20 to the distance, and the result is clamped
        // to [100, 1000].
        f32 d = zoomSpeed * wheel / 10.f + distance;
        d = core::clamp(d, 100.f, 1000.f);
        distance = d;
        wheel = 0;
    }

    f32 x = RotX;
    f32 y = RotY;
    // The first frame with the switch on only records the drag start. Example: with rotateSpeed
    // -1500, a pointer moved 0.01 to the right previews x = RotX + 15.
    if (orbitSwitch) {
        if (!rotating) {
            rotateStart = pointer;
            rotating = true;
        } else {
            x = RotX + (rotateStart.X - pointer.X) * rotateSpeed;
            y = RotY + (rotateStart.Y - pointer.Y) * rotateSpeed;
        }
    } else if (rotating) {
        rotating = false;
        RotX += (rotateStart.X - pointer.X) * rotateSpeed;
        RotY += (rotateStart.Y - pointer.Y) * rotateSpeed;
        x = RotX;
        y = RotY;
    }

    Preset preset;
    if (presetOf(view, preset) && !(RotX == preset.x && RotY == preset.y)) {
        const bool top = CameraViewMode(view) == CameraViewMode::Top;
        step += 0.00001;
        // An angle below its goal grows by -rotateSpeed * step: at the default speed and the first
        // step of 0.000011, that is about 0.0165 degrees. An angle at or above its goal is set to
        // the goal exactly, which is what lets the equality test end the flight.
        auto approach = [&](f32& angle, f32 goal, bool isX) {
            if (angle < goal) {
                angle = f32(angle + -double(rotateSpeed) * step);
                if (top)
                    step += 0.00001;
                if (isX)
                    x = angle;
                else if (CameraViewMode(view) != CameraViewMode::Home)
                    y = angle;
            } else {
                angle = goal;
                if (top)
                    (isX ? x : y) = angle;
            }
        };
        // The Top view settles the elevation before the azimuth; every other preset settles the
        // azimuth first.
        if (top) {
            approach(RotY, preset.y, false);
            approach(RotX, preset.x, true);
        } else {
            approach(RotX, preset.x, true);
            approach(RotY, preset.y, false);
        }
        // Arrival leaves the step at 0.00001, not at its starting 0.000001.
        if (RotX == preset.x && RotY == preset.y) {
            view = int(CameraViewMode::Idle);
            step = 0.00001;
        }
    }

    // Keeps the camera from sitting straight above or below the target.
    y = core::clamp(y, -89.f, 89.f);
    const f32 r = distance;
    const f64 ax = x * core::DEGTORAD64;
    const f64 ay = y * core::DEGTORAD64;
    // Spherical to Cartesian with Z up: ax turns around Z and ay lifts toward +Z. Example: x 0, y
    // 0 and r 350 give the target plus (0, 350, 0).
    core::vector3df position(f32(target.X - r * std::cos(ay) * std::sin(ax)),
                             f32(target.Y + r * std::cos(ay) * std::cos(ax)), f32(target.Z + r * std::sin(ay)));
    if (position.Z == 0)
        position.Z = 0.000001f;
    camera->setPosition(position);
    camera->setTarget(target);
    // The value the camera reports back becomes the baseline for next frame's target delta.
    lastCameraTarget = camera->getTarget();
}

scene::ISceneNodeAnimator* TolvexCamera::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    // The clone shares the cursor (the constructor grabs it again) but starts at distance 350, not
    // at the current zoom.
    return new TolvexCamera(cursor, rotateSpeed, zoomSpeed, translateSpeed, 350.f);
}
