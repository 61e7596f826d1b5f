#pragma once

#include "WorkspaceMode.h"

#include <QString>
#include <QStringList>
#include <irrlicht.h>

#include <functional>

// One model on the plate: its node, selection, extruder (0 left, 1 right), material,
// overlay and plate operations. Positions and sizes are scene values in millimetres,
// X negated with respect to the STL file; rotations in degrees.
class TqModelNodeDecorator {
public:
    TqModelNodeDecorator(irr::scene::IAnimatedMeshSceneNode* node, irr::IrrlichtDevice* device);
    ~TqModelNodeDecorator();
    TqModelNodeDecorator(const TqModelNodeDecorator&) = delete;
    TqModelNodeDecorator& operator=(const TqModelNodeDecorator&) = delete;

    bool isSelected() const { return selected; }
    void setSelected(bool on);
    int extruder() const { return extruderIndex; }
    void setExtruder(int index);
    WorkspaceMode overlayMode() const { return overlay; }
    void setOverlayMode(WorkspaceMode mode);
    // Called after every change that shows on screen: transform, selection, extruder,
    // overlay mode. The scene installs its own.
    void setChangeHook(std::function<void()> hook) { changeHook = std::move(hook); }

    irr::scene::IAnimatedMeshSceneNode* node() const { return modelNode; }
    int nodeId() const { return modelNode->getID(); }
    QString name() const;
    irr::core::vector3df absolutePosition() const { return modelNode->getAbsolutePosition(); }
    irr::core::vector3df rotation() const { return modelNode->getRotation(); }
    irr::core::vector3df scale() const { return modelNode->getScale(); }
    irr::core::vector3df size() const;
    void setPosition(const irr::core::vector3df& p);
    void setRotation(const irr::core::vector3df& r);
    void setScale(const irr::core::vector3df& s);
    // Box of the model's vertices in world coordinates (exact, not the loose node box).
    irr::core::aabbox3df worldBox() const;

    void layFlat();
    void centerOnPlatform();
    void placeOnPlatform();
    void scaleToFit(float maxX, float maxY, float maxZ);
    void resetPosition();
    void resetScale();

    void applyMaterial();
    void updateOverlay();
    void hideArrows();
    // Whether arrow nodes were added, removed or resized since the last call. The
    // overlay runs after the scene is drawn, so such a change shows only in the next frame.
    bool takeArrowChange();
    void showMoveArrows(const irr::core::vector3df& p);
    void showSizeLabels(const irr::core::aabbox3df& box);
    void showRotationArc(const irr::core::vector3df& r, const irr::core::vector3df& p, const irr::core::aabbox3df& box);
    void drawLabel3D(const irr::core::vector3df& a, const irr::core::vector3df& b, const QString& text);
    // Sector outline: centre, then the arc from 0 to n whole degrees (n = 0 counts as 1);
    // vertices in the plane Z = 0. The caller drops it.
    static irr::scene::SMeshBuffer* buildArcBuffer(int segments, float radius, irr::video::SColor colour,
                                                    const irr::core::vector3df& centre, int degrees);

    // The node's mesh in world coordinates, mirrored back into the STL file's frame
    // (X and winding). The caller drops it.
    irr::scene::IMesh* exportMesh() const;
    // A binary STL of exportMesh in the private temporary folder, or "" with error set
    // (the file or folder that could not be made or written, and why).
    QString exportStl(QString* error = nullptr) const;

    // Materials of this model, for tests and the view.
    int materialLeft() const { return matLeft; }
    int materialRight() const { return matRight; }
    int materialSelectedLeft() const { return matSelectedLeft; }
    int materialSelectedRight() const { return matSelectedRight; }
    irr::scene::IMeshSceneNode* arrow(int axis) const { return arrows[axis]; }
    // Texts of the labels drawn by the last overlay.
    const QStringList& drawnLabels() const { return labels; }
    irr::scene::SMeshBuffer* arcBuffer() const { return arc; }

    // Drag state, kept for WorkspaceScene's drags.
    irr::core::vector2di turnStartPointer{0, 0};
    irr::core::vector2df moveLastPointer{0, 0};
    irr::core::vector3df moveLastHit{0, 0, 0};
    bool rotating = false;
    bool dragging = false;
    int turnBaseAngle = 0;

private:
    bool selected = false;
    int extruderIndex = 1;
    WorkspaceMode overlay = WorkspaceMode::None;
    int matLeft = 0;
    int matSelectedLeft = 0;
    int matRight = 0;
    int matSelectedRight = 0;
    irr::scene::IMeshSceneNode* arrows[3] = {nullptr, nullptr, nullptr};
    irr::scene::IAnimatedMeshSceneNode* modelNode;
    irr::scene::ISceneManager* sceneManager;
    irr::IrrlichtDevice* device;
    irr::core::vector3df sizeAtConstruction;
    irr::scene::SMeshBuffer* arc = nullptr;
    float arcRadius = 0;
    irr::video::ITexture* labelBackground = nullptr;
    irr::gui::IGUIFont* font = nullptr; // owned by the GUI environment
    QStringList labels;
    std::function<void()> changeHook;
    bool arrowsChanged = false;

    void changed() const;
};

// Snaps an angle in degrees to a quarter turn, keeping its sign; above 360 gives 0.
float snapAngle(float x);
