#pragma once

#include "VolumeFace.h"

#include <QString>
#include <irrlicht.h>

class MachineConfig;

// The build volume of the current machine type: a wire box (-w/2, -d/2, 0)-(w/2, d/2, h)
// in millimetres, the textured plate and, while a model crosses a side, the warning
// plane of that side. Until a machine type is set the box is (-1,-1,-1)-(1,1,1), with
// no plate and no warning plane.
class TolvexNode : public irr::scene::ISceneNode {
public:
    TolvexNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id,
               MachineConfig* machine);
    ~TolvexNode() override;

    // Null, or the type already shown, changes nothing.
    void setMachineType(MachineConfig* machine);
    bool hasMachineType() const { return machine != nullptr; }
    // Shows the plane of a VolumeFace (6 or more: none). Without force, the face shown
    // already is not rebuilt.
    void showWarningFace(int face, bool force = false);
    int warningFace() const { return face; }
    irr::scene::IMeshSceneNode* warningNode() const { return warning; }
    irr::scene::IMeshSceneNode* platformNode() const { return platform; }
    irr::f32 volumeWidth() const { return width; }
    irr::f32 volumeDepth() const { return depth; }
    irr::f32 volumeHeight() const { return height; }

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box; }
    irr::video::SMaterial& getMaterial(irr::u32) override { return material; }
    irr::u32 getMaterialCount() const override { return 1; }

private:
    void buildPlatform(irr::f32 w, irr::f32 d, irr::f32 h, const QString& texturePath);

    irr::f32 width = 0;
    irr::f32 depth = 0;
    irr::f32 height = 0;
    irr::core::aabbox3df box{-1, -1, -1, 1, 1, 1};
    QString plateTexturePath;
    irr::video::SMaterial material;
    irr::scene::IMeshSceneNode* platform = nullptr;
    irr::scene::IMeshSceneNode* warning = nullptr;
    MachineConfig* machine = nullptr;
    int face = FaceNone;
};
