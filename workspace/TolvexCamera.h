#pragma once

#include "CameraViewMode.h"

#include <irrlicht.h>

// Orbits the camera around its target (Z up) while the orbit switch is on, zooms with
// the wheel within [100, 1000] and flies to the preset views. Angles in degrees.
class TolvexCamera : public irr::scene::ISceneNodeAnimator {
public:
    TolvexCamera(irr::gui::ICursorControl* cursor, irr::f32 rotateSpeed = -1500.f, irr::f32 zoomSpeed = 200.f,
                 irr::f32 translationSpeed = 1500.f, irr::f32 distance = 350.f);
    ~TolvexCamera() override;

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* newManager = 0) override;
    bool isEventReceiverEnabled() const override { return true; }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_CAMERA_MAYA; }
    bool hasFinished() const override { return false; }
    bool OnEvent(const irr::SEvent& event) override;

    irr::f32 getMoveSpeed() const { return translateSpeed; }
    void setMoveSpeed(irr::f32 speed) { translateSpeed = speed; }
    irr::f32 getRotateSpeed() const { return rotateSpeed; }
    void setRotateSpeed(irr::f32 speed) { rotateSpeed = speed; }
    irr::f32 getZoomSpeed() const { return zoomSpeed; }
    void setZoomSpeed(irr::f32 speed) { zoomSpeed = speed; }
    irr::f32 getDistance() const { return distance; }
    void setDistance(irr::f32 d) { distance = d; }

    // State for tests and the view.
    irr::f32 rotX() const { return RotX; }
    irr::f32 rotY() const { return RotY; }
    void setAngles(irr::f32 x, irr::f32 y) { RotX = x; RotY = y; }
    int viewMode() const { return view; }
    bool isRotating() const { return rotating; }
    bool orbitSwitchIsOn() const { return orbitSwitch; }
    // A preset flight or a zoom is still to be drawn: the camera moves on the next frame
    // even without new input.
    bool isMoving() const;
    // The process-wide animation step.
    static double animationStep();
    static void resetAnimationStep();

private:
    irr::f32 wheel = 0;
    irr::gui::ICursorControl* cursor;
    irr::scene::ICameraSceneNode* lastCamera = nullptr;
    irr::core::vector3df target;
    irr::core::vector3df lastCameraTarget;
    irr::core::vector2df rotateStart{0, 0};
    irr::core::vector2df pointer{0.5f, 0.5f};
    irr::f32 zoomSpeed;
    irr::f32 rotateSpeed;
    irr::f32 translateSpeed;
    irr::f32 distance;
    irr::f32 RotX = 140;
    irr::f32 RotY = 35;
    bool rotating = false;
    bool orbitSwitch = false;
    int view = int(CameraViewMode::Home);
};
