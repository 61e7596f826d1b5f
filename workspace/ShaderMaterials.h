#pragma once

#include <irrlicht.h>

// Sets the fragment stage's uniform "m" (1.0 unless a test changes it).
class TqShaderCallBack2 : public irr::video::IShaderConstantSetCallBack {
public:
    void OnSetMaterial(const irr::video::SMaterial& material) override;
    void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

    static void setShadeFactorForTesting(float m);
};

// The four model materials (left, right, selected left, selected right) from the GLSL
// files of the media folder. They are created once per device and shared by every
// model; a material whose creation failed has type -1, without shader support all
// stay 0 (solid).
struct ShaderMaterials {
    ShaderMaterials(int driverType, irr::IrrlichtDevice* device);

    // Fills the four types, creating the materials on the first call for this device.
    void create();

    // Forgets the materials of a device that is closing.
    static void releaseDevice(irr::IrrlichtDevice* device);
    // How many times materials were built (tests check that models share them).
    static int buildCount();

    int driverType;
    int right = 0;
    int left = 0;
    int selectedRight = 0;
    int selectedLeft = 0;

private:
    irr::IrrlichtDevice* device;
};
