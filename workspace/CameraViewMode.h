#pragma once

// Preset camera views, carried as user data 1 of an Irrlicht user event to TolvexCamera.
// The orbit switch event carries 8, which is no preset.
enum class CameraViewMode : int { Home = 0, Top = 1, Side = 3, Front = 5, Idle = 7 };
constexpr int kOrbitSwitchEvent = 8;
