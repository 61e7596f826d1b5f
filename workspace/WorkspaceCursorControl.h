#pragma once

#include <irrlicht.h>

// Pointer position for the camera animator, in device pixels of the 3D view. The view
// sets it before it posts an event; Irrlicht's own cursor control reads the X window and
// divides by the size at device creation, which is wrong after a resize.
class WorkspaceCursorControl : public irr::gui::ICursorControl {
public:
    void setWindowSize(int width, int height);

    void setVisible(bool visible) override { shown = visible; }
    bool isVisible() const override { return shown; }
    void setPosition(const irr::core::position2d<irr::f32>& pos) override { setPosition(pos.X, pos.Y); }
    void setPosition(irr::f32 x, irr::f32 y) override;
    void setPosition(const irr::core::position2d<irr::s32>& pos) override { setPosition(pos.X, pos.Y); }
    void setPosition(irr::s32 x, irr::s32 y) override;
    const irr::core::position2d<irr::s32>& getPosition() override { return position; }
    irr::core::position2d<irr::f32> getRelativePosition() override;
    void setReferenceRect(irr::core::rect<irr::s32>* rect = 0) override;

private:
    irr::core::position2d<irr::s32> position{0, 0};
    int width = 1;
    int height = 1;
    bool shown = true;
};
