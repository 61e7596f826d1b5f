// Input of the 3D view: Irrlicht events for the camera, picks and the model drags.
#include "WorkspaceScene.h"

#include "CameraViewMode.h"
#include "TolvexCamera.h"
#include "TqModelNodeDecorator.h"
#include "WorkspaceCursorControl.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

using namespace irr;

std::pair<int, wchar_t> qtKeyToIrrlichtKey(int qtKey)
{
    // Qt's key codes for A to Z and 0 to 9 equal their ASCII codes, which Irrlicht's key codes
    // also use, so they pass through with the same value as the character; a letter always gives
    // the upper-case character, whatever Shift says.
    if ((qtKey >= 0x41 && qtKey <= 0x5A) || (qtKey >= 0x30 && qtKey <= 0x39))
        return {qtKey, wchar_t(qtKey)};
    switch (qtKey) {
    // Arrow keys map to Irrlicht's arrow key codes and carry no character.
    case Qt::Key_Left: return {0x25, 0};
    case Qt::Key_Up: return {0x26, 0};
    case Qt::Key_Right: return {0x27, 0};
    case Qt::Key_Down: return {0x28, 0};
    // A key of 0 tells postKeyEvent to drop the event.
    default: return {0, 0};
    }
}

// The event is posted first, then both flags are overwritten from this one event: shiftHeld is
// true only after a press of Shift itself, so any other key event, pressing Ctrl included, clears
// it. dragMove reads shiftHeld and selectedTempStl reads ctrlHeld.
void WorkspaceScene::keyEvent(QKeyEvent* event, bool pressed)
{
    postKeyEvent(event, pressed);
    shiftHeld = event->key() == Qt::Key_Shift && pressed;
    ctrlHeld = event->key() == Qt::Key_Control && pressed;
}

void WorkspaceScene::postKeyEvent(QKeyEvent* event, bool pressed)
{
    if (!irrDevice)
        return;
    // Without a device, or for a key that has no mapping, nothing reaches Irrlicht.
    const auto [key, character] = qtKeyToIrrlichtKey(event->key());
    if (key == 0)
        return;
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput.Key = EKEY_CODE(key);
    e.KeyInput.Char = character;
    e.KeyInput.PressedDown = pressed;
    // The modifiers come from Qt's state for this event, not from shiftHeld and ctrlHeld.
    e.KeyInput.Shift = event->modifiers().testFlag(Qt::ShiftModifier);
    e.KeyInput.Control = event->modifiers().testFlag(Qt::ControlModifier);
    irrDevice->postEventFromUser(e);
}

void WorkspaceScene::setCursorFrom(int x, int y)
{
    // Logical to device pixels: with ratio 2, the point (100, 50) goes to the cursor control as
    // (200, 100).
    if (cursor)
        cursor->setPosition(s32(x * ratio), s32(y * ratio));
}

void WorkspaceScene::postMouseButtonEvent(QMouseEvent* event, bool pressed)
{
    if (!irrDevice)
        return;
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    // The button flag is updated before the mask below is built, so the mask already includes this
    // press or release; any other button returns without changing state or posting.
    switch (event->button()) {
    case Qt::LeftButton:
        leftDown = pressed;
        e.MouseInput.Event = pressed ? EMIE_LMOUSE_PRESSED_DOWN : EMIE_LMOUSE_LEFT_UP;
        break;
    case Qt::RightButton:
        rightDown = pressed;
        e.MouseInput.Event = pressed ? EMIE_RMOUSE_PRESSED_DOWN : EMIE_RMOUSE_LEFT_UP;
        break;
    case Qt::MiddleButton:
        middleDown = pressed;
        e.MouseInput.Event = pressed ? EMIE_MMOUSE_PRESSED_DOWN : EMIE_MMOUSE_LEFT_UP;
        break;
    default:
        return;
    }
    e.MouseInput.X = event->x() * ratio;
    e.MouseInput.Y = event->y() * ratio;
    e.MouseInput.Wheel = 0;
    e.MouseInput.Shift = event->modifiers().testFlag(Qt::ShiftModifier);
    e.MouseInput.Control = event->modifiers().testFlag(Qt::ControlModifier);
    // The mask holds every button still down, not just the one in this event.
    e.MouseInput.ButtonStates = (leftDown ? EMBSM_LEFT : 0) | (rightDown ? EMBSM_RIGHT : 0) |
                                (middleDown ? EMBSM_MIDDLE : 0);
    setCursorFrom(event->x(), event->y());
    irrDevice->postEventFromUser(e);
}

void WorkspaceScene::mouseEvent(QMouseEvent* event, bool pressed)
{
    // The flags are taken before posting so that a release of the left or right button can be seen
    // as a change from down to up.
    const bool wasLeft = leftDown;
    const bool wasRight = rightDown;
    postMouseButtonEvent(event, pressed);
    if ((wasLeft && !leftDown) || (wasRight && !rightDown)) {
        // Only a left release picks, in device pixels, after the camera has received the release.
        if (event->button() == Qt::LeftButton)
            pickModelAt(event->x() * ratio, event->y() * ratio);
        // Releasing either button turns the camera's input receiver back on.
        if (cameraNode)
            cameraNode->setInputReceiverEnabled(true);
    }
}

void WorkspaceScene::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->x() * ratio;
    const int y = event->y() * ratio;
    // Move and Turn drags run before the camera sees the move, using the left button state from
    // the last button event.
    if (currentMode == WorkspaceMode::Move)
        dragMove(x, y, leftDown);
    else if (currentMode == WorkspaceMode::Turn)
        dragRotate(x, y, leftDown);
    if (!irrDevice)
        return;
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = EMIE_MOUSE_MOVED;
    // The moved event carries global screen coordinates times the ratio, while the cursor control
    // gets the widget coordinates.
    e.MouseInput.X = event->globalX() * ratio;
    e.MouseInput.Y = event->globalY() * ratio;
    e.MouseInput.Wheel = 0;
    e.MouseInput.Shift = event->modifiers().testFlag(Qt::ShiftModifier);
    e.MouseInput.Control = event->modifiers().testFlag(Qt::ControlModifier);
    e.MouseInput.ButtonStates = (leftDown ? EMBSM_LEFT : 0) | (rightDown ? EMBSM_RIGHT : 0) |
                                (middleDown ? EMBSM_MIDDLE : 0);
    setCursorFrom(event->x(), event->y());
    irrDevice->postEventFromUser(e);
    // The drags report their own changes; a bare pointer move shows only while orbiting.
    if (cameraMotion && cameraMotion->orbitSwitchIsOn())
        changed();
}

void WorkspaceScene::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // In Scale mode the wheel scales the selection and never reaches the camera: one notch of 120
    // adds 0.1 to each scale axis, and -240 subtracts 0.2.
    if (currentMode == WorkspaceMode::Scale) {
        scaleSelectedBy(float(delta * 0.1 / 120));
        return;
    }
    if (!irrDevice || delta == 0)
        return;
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = EMIE_MOUSE_WHEEL;
    e.MouseInput.X = 0;
    e.MouseInput.Y = 0;
    // Otherwise the wheel goes to the camera in notches: 120 gives 1.0.
    e.MouseInput.Wheel = f32(delta) / 120.f;
    e.MouseInput.Shift = false;
    e.MouseInput.Control = false;
    e.MouseInput.ButtonStates = 0;
    irrDevice->postEventFromUser(e);
    changed();
}

void WorkspaceScene::postCameraButtonEvent(bool pressed)
{
    if (!irrDevice)
        return;
    SEvent e;
    e.EventType = EET_USER_EVENT;
    e.UserEvent.UserData1 = kOrbitSwitchEvent;
    // UserData2 is 1 on press and 0 on release.
    e.UserEvent.UserData2 = pressed ? 1 : 0;
    irrDevice->postEventFromUser(e);
    changed();
}

bool WorkspaceScene::rayPlaneHit(int x, int y, const core::vector3df& p, core::vector3df& out)
{
    if (!manager)
        return false;
    // The collision manager is fetched on first use and then kept.
    if (!collision)
        collision = manager->getSceneCollisionManager();
    const core::line3df ray = collision->getRayFromScreenCoordinates(core::position2di(x, y), cameraNode);
    // A horizontal plane (normal +Z) through p, so any hit lies at p's height; false when there is
    // no manager or the ray runs parallel to the plane.
    const core::plane3df plane(p, core::vector3df(0, 0, 1));
    return plane.getIntersectionWithLine(ray.start, ray.getVector(), out);
}

void WorkspaceScene::dragMove(int x, int y, bool leftButtonDown)
{
    for (const auto& m : models) {
        if (!m->isSelected())
            continue;
        // Releasing the button ends the drag of each selected model and zeroes its last hit.
        if (!leftButtonDown) {
            m->dragging = false;
            m->moveLastHit = core::vector3df(0, 0, 0);
            continue;
        }
        core::vector3df p = m->absolutePosition();
        // The first move with the button down only records the hit and the pointer; the model
        // starts to move from the next event.
        if (!m->dragging) {
            core::vector3df hit;
            if (rayPlaneHit(x, y, p, hit))
                m->moveLastHit = hit;
            m->dragging = true;
            m->moveLastPointer = core::vector2df(f32(x), f32(y));
            continue;
        }
        if (shiftHeld) {
            // With Shift held the model moves along Z by the pointer's vertical travel, at 5 ×
            // 0.05 = 0.25 mm per pixel: moving the pointer up 10 pixels raises it 2.5 mm.
            p.Z += (m->moveLastPointer.Y - f32(y)) * dragSpeed[2] * 0.05f;
            m->moveLastPointer.Y = f32(y);
        } else {
            core::vector3df hit;
            if (rayPlaneHit(x, y, p, hit)) {
                core::vector2df d(hit.X - m->moveLastHit.X, hit.Y - m->moveLastHit.Y);
                m->moveLastHit = hit;
                // Only a nonzero step is normalized, so the model moves a fixed 1.5 mm in the
                // pointer's direction per event, however far the pointer went, and stays put when
                // the hit did not change.
                if (d.X != 0 || d.Y != 0)
                    d.normalize();
                p.X += d.X * 1.5f;
                p.Y += d.Y * 1.5f;
            }
        }
        m->setPosition(p);
    }
}

void WorkspaceScene::dragRotate(int x, int y, bool leftButtonDown)
{
    std::vector<TqModelNodeDecorator*> turning;
    for (const auto& m : models)
        if (m->isSelected())
            turning.push_back(m.get());
    // Releasing the button ends the turn of every model, selected or not.
    if (!leftButtonDown) {
        for (const auto& m : models)
            m->rotating = false;
        return;
    }
    if (turning.empty())
        return;
    TqModelNodeDecorator* first = turning.front();
    // The first move with the button down records each model's start pointer and its Z rotation,
    // truncated to whole degrees, and turns nothing.
    if (!first->rotating) {
        // One start pointer for the drag; every model keeps its own base angle.
        for (TqModelNodeDecorator* m : turning) {
            m->turnStartPointer = core::vector2di(x, y);
            m->rotating = true;
            m->turnBaseAngle = int(m->rotation().Z);
        }
        baseAngle = first->turnBaseAngle;
        return;
    }
    const core::position2di s = screenPositionOf(first->absolutePosition());
    // Angles are in degrees around the first model's screen position: a0 for the start pointer, a
    // for the current one.
    const int a0 = int((first->turnStartPointer - core::vector2di(s.X, s.Y)).getAngle());
    const int a = int(core::vector2di(x - s.X, y - s.Y).getAngle());
    qDebug() << "angleRecordT:" << lastAngle << "ppv angle:" << a << "changeF: " << turnCount;
    int turned;
    // lastAngle and turnCount are scene fields that carry over from one drag to the next; an angle
    // of exactly 0 sets turnCount to +1 or -1, depending on which side of a0 the previous angle
    // lay, and otherwise turned is a plus that many full turns.
    if (a != 0 || lastAngle == 0) {
        lastAngle = a;
        turned = a + 360 * turnCount;
    } else {
        turnCount = lastAngle > a0 ? 1 : (lastAngle < a0 ? -1 : 0);
        lastAngle = 0;
        turned = 0;
    }
    qDebug() << "psv angle:" << a0 << "ppv angle:" << turned;
    for (TqModelNodeDecorator* m : turning) {
        if (!m->rotating)
            continue; // selected after the drag began
        // With base 30, a0 90 and a 60 (turnCount 0), n = 90 - 60 + 30 = 60: the model follows the
        // pointer's 30 degree turn.
        int n = a0 - turned + m->turnBaseAngle;
        // A single fold of 360: 400 becomes 40 and -370 becomes -10, while values from -360 to 360
        // stay as they are.
        if (std::abs(n) > 360)
            n = n > 0 ? n - 360 : n + 360;
        const core::vector3df r = m->rotation();
        m->setRotation(core::vector3df(r.X, r.Y, f32(n)));
    }
}
