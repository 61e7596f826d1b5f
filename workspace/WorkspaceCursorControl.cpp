/*
 * Holds the pointer in pixels and converts relative positions using the stored window size.
 */
#include "WorkspaceCursorControl.h"

#include <algorithm>

using namespace irr;

void WorkspaceCursorControl::setWindowSize(int w, int h)
{
    // Clamping to at least 1 keeps the divisions in getRelativePosition away from zero.
    width = std::max(1, w);
    height = std::max(1, h);
}

void WorkspaceCursorControl::setPosition(f32 x, f32 y)
{
    position = core::position2d<s32>(s32(x * width), s32(y * height));
}

void WorkspaceCursorControl::setPosition(s32 x, s32 y)
{
    position = core::position2d<s32>(x, y);
}

core::position2d<f32> WorkspaceCursorControl::getRelativePosition()
{
    return core::position2d<f32>(f32(position.X) / width, f32(position.Y) / height);
}

void WorkspaceCursorControl::setReferenceRect(core::rect<s32>*) {}
