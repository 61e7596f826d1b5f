#pragma once

#include "WorkspaceMode.h"

#include <QString>
#include <QStringList>
#include <irrlicht.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class MachineConfig;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class TolvexCamera;
class TolvexNode;
class TqModelNodeDecorator;
class WorkspaceCursorControl;

// The 3D build plate: device, fixed scene, the ordered models, the selection and the
// mode. Millimetres, Z up, X negated with respect to STL files. GUI thread only.
// Without OpenGL (no xcb platform, no window, or a failed start) it runs on Irrlicht's
// null driver, so everything but drawing works headless.
class WorkspaceScene {
public:
    explicit WorkspaceScene(unsigned long nativeWindow);
    ~WorkspaceScene();
    WorkspaceScene(const WorkspaceScene&) = delete;
    WorkspaceScene& operator=(const WorkspaceScene&) = delete;

    // Set-up and frame.
    void createDevice(int width, int height);
    void setupScene();
    void render();
    // Something the last frame drew is still moving (a camera flight or zoom, arrows
    // that show only from the next frame): one more frame is due without new input.
    bool wantsAnotherFrame() const { return moreFrames; }
    // Called after every change that shows on screen (models, selection, mode, camera,
    // machine, view size), so that the view can draw a frame. Nothing else draws.
    void setChangeHook(std::function<void()> hook) { changeHook = std::move(hook); }
    void resize(int x, int y, int width, int height);
    void setMachine(MachineConfig* machine);
    void checkBuildVolume();

    // Models.
    bool loadModel(const QString& path);
    void clear();
    void deleteSelected();
    int modelCount() const { return int(models.size()); }
    TqModelNodeDecorator* model(int index) const { return models[size_t(index)].get(); }

    // Selection and mode.
    int pickModelAt(int x, int y);
    void selectAll();
    void deselectAll();
    void setMode(WorkspaceMode m);
    WorkspaceMode mode() const { return currentMode; }
    int selectedCount() const { return selected; }
    bool hasMultipleSelection() const { return selected > 1; }
    irr::core::vector3df selectionPosition() const;
    irr::core::vector3df selectionRotation() const;
    irr::core::vector3df selectionScale() const;
    irr::core::vector3df selectionSize() const;
    // Extruder of the first selected model; -1 when none is selected.
    int selectedExtruder() const;
    QString selectedModelNames() const;
    TqModelNodeDecorator* currentModelNode() const { return currentModel; }

    void setCameraView(int view);

    // Transforms of the selection (group rule with two or more selected).
    void moveSelectedTo(const irr::core::vector3df& v);
    void rotateSelectedTo(const irr::core::vector3df& v);
    void scaleSelectedTo(const irr::core::vector3df& v);
    void scaleSelectedBy(float d);
    void layFlatSelected();
    void centerSelected();
    void placeSelectedOnPlatform();
    void scaleSelectedToFit();
    void resetSelectedPosition();
    void resetSelectedScale();
    void resetSelectedRotation();
    void setExtruderOfSelected(int extruder);
    void setExtruderOfSelected(bool right);
    void duplicateSelected();
    void assignAllToRightExtruder();
    void resetMoveReference();
    void resetScaleReference();
    void resetRotateReference();

    // Queries and file output. STL files are binary, mirrored back to the file frame.
    int extruderUsage() const;
    QString outputBaseName() const;
    // On failure error is set to why, when there is a reason beyond "no models".
    bool writeStl(irr::scene::IMesh* mesh, const QString& path, QString* error = nullptr);
    bool saveAllAsStl(const QString& path, QString* error = nullptr);
    bool saveSelectionAsStl(const QString& path, QString* error = nullptr);
    // The temporary STL files below are written in the private temporary folder; where
    // one cannot be, error says which and why.
    QString selectedTempStl(QString* error = nullptr);
    // Empty, with error set, when any model's file could not be written.
    QStringList leftExtruderStls(QString* error = nullptr);
    QStringList rightExtruderStls(QString* error = nullptr);
    // Runs the bundle tool's add mode on the plate; the bundle's path, or "" with error
    // set when there is nothing to pack, a model's file cannot be written or the tool fails.
    QString exportBundle(QString* error = nullptr);

    // Input from the 3D view (widget coordinates in logical pixels).
    void keyEvent(QKeyEvent* event, bool pressed);
    void mouseEvent(QMouseEvent* event, bool pressed);
    void mouseMoveEvent(QMouseEvent* event);
    void wheelEvent(QWheelEvent* event);
    void postCameraButtonEvent(bool pressed);
    void postKeyEvent(QKeyEvent* event, bool pressed);
    void postMouseButtonEvent(QMouseEvent* event, bool pressed);
    void dragMove(int x, int y, bool leftDown);
    void dragRotate(int x, int y, bool leftDown);
    bool rayPlaneHit(int x, int y, const irr::core::vector3df& p, irr::core::vector3df& out);

    // Parts, for the view and tests.
    irr::IrrlichtDevice* device() const { return irrDevice; }
    irr::video::IVideoDriver* driver() const { return videoDriver; }
    irr::scene::ISceneManager* sceneManager() const { return manager; }
    irr::scene::ICameraSceneNode* camera() const { return cameraNode; }
    TolvexCamera* cameraAnimator() const { return cameraMotion; }
    TolvexNode* buildVolume() const { return volume; }
    WorkspaceCursorControl* cursorControl() const { return cursor; }
    irr::scene::ISceneNode* grid() const { return gridNode; }
    int pixelRatio() const { return ratio; }
    bool ctrlIsHeld() const { return ctrlHeld; }
    bool shiftIsHeld() const { return shiftHeld; }
    irr::core::vector3df moveReferenceValue() const { return moveReference; }
    irr::core::vector3df scaleReferenceValue() const { return scaleReference; }
    irr::core::vector3df turnReferenceValue() const { return turnReference; }
    // The screen point of a scene point, in device pixels.
    irr::core::position2di screenPositionOf(const irr::core::vector3df& p) const;

private:
    void addModel(std::unique_ptr<TqModelNodeDecorator> model);
    void forgetCurrentIfAmong(const std::vector<TqModelNodeDecorator*>& removed);
    irr::scene::IMesh* mergedExport(bool selectionOnly);
    QStringList extruderStls(int extruder, QString* error);
    TqModelNodeDecorator* firstSelected() const;
    irr::core::vector3df selectionValue(irr::core::vector3df (TqModelNodeDecorator::*get)() const) const;
    void applyGroup(const irr::core::vector3df& v, irr::core::vector3df& reference,
                    void (TqModelNodeDecorator::*set)(const irr::core::vector3df&),
                    irr::core::vector3df (TqModelNodeDecorator::*get)() const);
    void setCursorFrom(int x, int y);
    void resetCachedBoxes();
    void changed() const;

    irr::IrrlichtDevice* irrDevice = nullptr;
    TqModelNodeDecorator* currentModel = nullptr;
    std::vector<std::unique_ptr<TqModelNodeDecorator>> models;
    irr::scene::ISceneNode* gridNode = nullptr;
    TolvexNode* volume = nullptr;
    irr::scene::ISceneNode* skyBox = nullptr;
    irr::scene::ICameraSceneNode* cameraNode = nullptr;
    TolvexCamera* cameraMotion = nullptr;
    irr::scene::ISceneManager* manager = nullptr;
    irr::scene::ISceneCollisionManager* collision = nullptr;
    irr::video::IVideoDriver* videoDriver = nullptr;
    bool leftDown = false;
    bool middleDown = false;
    bool rightDown = false;
    float dragSpeed[3] = {5.0f, 5.0f, 5.0f};
    WorkspaceMode currentMode = WorkspaceMode::View;
    unsigned long nativeWindow;
    bool shiftHeld = false;
    int nextNodeId = 1000;
    bool ctrlHeld = false;
    int selected = 0;
    irr::core::vector3df moveReference{0, 0, 0};
    irr::core::vector3df scaleReference{0, 0, 0};
    irr::core::vector3df turnReference{0, 0, 0};
    irr::core::aabbox3df lastModelsBox{-1, -1, -1, 1, 1, 1};
    irr::core::aabbox3df lastVolumeBox{-1, -1, -1, 1, 1, 1};
    int ratio = 1;
    WorkspaceCursorControl* cursor = nullptr;
    int viewWidth = 1;
    int viewHeight = 1;
    std::function<void()> changeHook;
    bool moreFrames = false;
    // Turn drag, one per scene.
    int baseAngle = 0;
    int lastAngle = -1000;
    int turnCount = 0;
};

// Qt key code to Irrlicht key code and character; (0, 0) for keys it does not map.
std::pair<int, wchar_t> qtKeyToIrrlichtKey(int qtKey);
