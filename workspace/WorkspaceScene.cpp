/*
 * Owns the Irrlicht device and the plate. Models are read from STL, recentred, wrapped in
 * TqModelNodeDecorator and kept in models; selected counts the selected ones, and currentModel
 * points at the last one picked. createDevice must run first, and until it succeeds most calls
 * return early. render draws one frame, checks the build volume, shows or hides each model's
 * overlay and sets moreFrames when another frame is needed. Every visible change ends in
 * changed(), which calls the installed hook.
 */
#include "WorkspaceScene.h"

#include "CameraViewMode.h"
#include "Folders.h"
#include "MachineConfigRegistry.h"
#include "MeshTools.h"
#include "ShaderMaterials.h"
#include "StlMeshLoader.h"
#include "TolvexCamera.h"
#include "TolvexNode.h"
#include "TqModelNodeDecorator.h"
#include "WorkspaceCursorControl.h"
#include "X11Support.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

const char* kNoOpenGl = QT_TRANSLATE_NOOP("WorkspaceScene", "3D view unavailable: OpenGL could not be initialised");

void tellNoOpenGlOnce()
{
    // The flag is static, so the warning appears once per process even if several scenes fail to
    // create a device.
    static bool told = false;
    if (told)
        return;
    told = true;
    // The box is non-modal and deletes itself on close, so device creation does not wait for the
    // user.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tolvex"),
                                QCoreApplication::translate("WorkspaceScene", kNoOpenGl));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool closeTo(const core::aabbox3df& a, const core::aabbox3df& b)
{
    // Each edge may differ by up to 1e-6; boxes within that are treated as unchanged.
    const f32 e = 1e-6f;
    return std::fabs(a.MinEdge.X - b.MinEdge.X) <= e && std::fabs(a.MinEdge.Y - b.MinEdge.Y) <= e &&
           std::fabs(a.MinEdge.Z - b.MinEdge.Z) <= e && std::fabs(a.MaxEdge.X - b.MaxEdge.X) <= e &&
           std::fabs(a.MaxEdge.Y - b.MaxEdge.Y) <= e && std::fabs(a.MaxEdge.Z - b.MaxEdge.Z) <= e;
}

} // namespace

WorkspaceScene::WorkspaceScene(unsigned long window)
    : nativeWindow(window)
{
}

WorkspaceScene::~WorkspaceScene()
{
    // Models are released first, while the device they were made with is still open.
    models.clear();
    if (irrDevice) {
        ShaderMaterials::releaseDevice(irrDevice);
        irrDevice->closeDevice();
        irrDevice->drop();
    }
    if (cursor)
        cursor->drop();
}

void WorkspaceScene::createDevice(int width, int height)
{
    if (irrDevice)
        return;
    // The desktop pixel ratio is rounded to a whole number of at least 1; for example, 1.5 rounds
    // to 2, so an 800×600 view gets a 1600×1200 device window.
    ratio = std::max(1, qRound(QApplication::desktop()->devicePixelRatioF()));
    viewWidth = std::max(1, width);
    viewHeight = std::max(1, height);
    SIrrlichtCreationParameters params;
    params.WindowSize = core::dimension2du(u32(viewWidth * ratio), u32(viewHeight * ratio));
    // Irrlicht's X11 device cannot see the Qt window's events and leaks a child window
    // when it listens; all input is posted to it instead.
    params.IgnoreInput = true;
    // Frames follow changes and are paced to the display; where the driver can, the
    // swap also waits for the retrace.
    params.Vsync = true;
    installXErrorLogger();
    const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    // OpenGL is tried only on X11 with a native window; if it fails, the user is warned once and
    // the null driver is used.
    if (xcb && nativeWindow != 0) {
        params.DriverType = video::EDT_OPENGL;
        params.WindowId = reinterpret_cast<void*>(nativeWindow);
        irrDevice = createDeviceEx(params);
        if (!irrDevice) {
            qWarning().noquote() << kNoOpenGl;
            tellNoOpenGlOnce();
        }
    }
    if (!irrDevice) {
        params.DriverType = video::EDT_NULL;
        params.WindowId = nullptr;
        irrDevice = createDeviceEx(params);
    }
    // If even the null device fails, irrDevice stays null and every method that checks it does
    // nothing.
    if (!irrDevice)
        return;
    irrDevice->setResizable(true);
    dragSpeed[0] = dragSpeed[1] = dragSpeed[2] = 5.0f;
    setupScene();
}

void WorkspaceScene::setupScene()
{
    if (!irrDevice)
        return;
    videoDriver = irrDevice->getVideoDriver();
    manager = irrDevice->getSceneManager();
    manager->getParameters()->setAttribute(scene::COLLADA_CREATE_SCENE_INSTANCES, true);
    videoDriver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, true);
    manager->setAmbientLight(video::SColorf(1, 1, 1, 1));

    auto* loader = new StlMeshLoader::Loader;
    manager->addExternalMeshLoader(loader);
    // The scene manager keeps its own reference to the loader, so the local one is dropped.
    loader->drop();

    // The media folder is added as an archive, so the textures below are found there by bare file
    // name.
    irrDevice->getFileSystem()->addFileArchive(QFile::encodeName(mediaDirPath()).constData(), true, true,
                                               io::EFAT_FOLDER);

    video::ITexture* back = videoDriver->getTexture("back.jpg");
    skyBox = manager->addSkyBoxSceneNode(back, back, back, back, back, back, nullptr, 0);

    scene::IMesh* plane = manager->getGeometryCreator()->createPlaneMesh(
        core::dimension2df(704, 490), core::dimension2du(1, 1), nullptr, core::dimension2df(1, 1));
    scene::IMeshSceneNode* gridMesh = manager->addMeshSceneNode(plane, nullptr, -1);
    plane->drop();
    video::ITexture* gridTexture = videoDriver->getTexture("Grid2.png");
    for (u32 i = 0; i < gridMesh->getMaterialCount(); ++i) {
        video::SMaterial& m = gridMesh->getMaterial(i);
        m.setTexture(0, gridTexture);
        // Culling is off so the grid is still visible from below the plate.
        m.BackfaceCulling = false;
        m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    }
    gridMesh->setRotation(core::vector3df(90, 0, 0));
    gridMesh->setPosition(core::vector3df(0, 0, 0));
    gridNode = gridMesh;

    cameraNode = manager->addCameraSceneNode(nullptr, core::vector3df(0, 30, 0), core::vector3df(0, 0, 0), -1, true);
    cameraNode->setUpVector(core::vector3df(0, 0, 1));
    // Width and height are both in logical pixels, so the aspect ratio does not depend on ratio.
    cameraNode->setAspectRatio(f32(viewWidth) / f32(viewHeight));
    cursor = new WorkspaceCursorControl;
    // The cursor works in device pixels, matching the window size given to Irrlicht.
    cursor->setWindowSize(viewWidth * ratio, viewHeight * ratio);
    cameraMotion = new TolvexCamera(cursor, -1500, 200, 1500, 350);
    cameraNode->addAnimator(cameraMotion);
    // The camera node keeps the animator, so the local reference is dropped.
    cameraMotion->drop();
    cameraNode->setInputReceiverEnabled(true);

    // The scene keeps only a raw pointer to the volume; the scene root owns it.
    volume = new TolvexNode(manager->getRootSceneNode(), manager, 2222, MachineConfigRegistry::instance()->current());
    volume->drop(); // the scene root holds it
}

void WorkspaceScene::changed() const
{
    if (changeHook)
        changeHook();
}

void WorkspaceScene::render()
{
    if (!irrDevice)
        return;
    // Ticking the timer lets animators see the time elapsed since the last frame.
    irrDevice->getTimer()->tick();
    // Eye and aim are taken before drawAll, so moreFrames can tell whether the animators moved the
    // camera in this frame.
    const core::vector3df eye = cameraNode->getPosition();
    const core::vector3df aim = cameraNode->getTarget();
    videoDriver->beginScene(true, true, video::SColor(0xFF000032));
    // The volume is checked before drawAll, so a warning face shows in this same frame.
    checkBuildVolume();
    manager->drawAll();
    irrDevice->getGUIEnvironment()->drawAll();
    bool arrowsChanged = false;
    // Overlays are updated after drawing, so arrows they add or resize appear only in the next
    // frame; arrowsChanged requests that frame.
    for (const auto& m : models) {
        if (m->isSelected())
            m->updateOverlay();
        else
            m->hideArrows();
        // takeArrowChange is called before the ||, so it runs for every model and clears each
        // model's flag.
        arrowsChanged = m->takeArrowChange() || arrowsChanged;
    }
    videoDriver->endScene();
    // Only the OpenGL driver has an X display to sync; the null driver is skipped.
    if (videoDriver->getDriverType() == video::EDT_OPENGL)
        syncXDisplay(videoDriver->getExposedVideoData().OpenGLLinux.X11Display);
    // A camera that moved in this frame may still be one step behind its angles.
    moreFrames = arrowsChanged || cameraMotion->isMoving() || cameraNode->getPosition() != eye ||
                 cameraNode->getTarget() != aim;
}

void WorkspaceScene::resize(int x, int y, int width, int height)
{
    if (!irrDevice)
        return;
    viewWidth = std::max(1, width);
    viewHeight = std::max(1, height);
    videoDriver->OnResize(core::dimension2du(u32(viewWidth * ratio), u32(viewHeight * ratio)));
    cameraNode->setAspectRatio(f32(viewWidth) / f32(viewHeight));
    // The viewport is in device pixels; for example, with ratio 2, (10, 0, 400, 300) gives the
    // rect (20, 0, 820, 600).
    videoDriver->setViewPort(core::recti(x * ratio, y * ratio, (x + width) * ratio, (y + height) * ratio));
    cursor->setWindowSize(viewWidth * ratio, viewHeight * ratio);
    changed();
}

void WorkspaceScene::setMachine(MachineConfig* machine)
{
    if (volume)
        volume->setMachineType(machine);
    changed();
}

void WorkspaceScene::resetCachedBoxes()
{
    // Both caches go back to the box that the union below starts from.
    lastModelsBox = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    lastVolumeBox = core::aabbox3df(-1, -1, -1, 1, 1, 1);
}

void WorkspaceScene::checkBuildVolume()
{
    if (!volume)
        return;
    if (models.empty()) {
        // An empty plate has nothing outside the volume.
        volume->showWarningFace(FaceNone, false);
        resetCachedBoxes();
        return;
    }
    // Absolute positions are refreshed here because this check runs before drawAll updates them.
    volume->updateAbsolutePosition();
    const core::aabbox3df v = volume->getTransformedBoundingBox();
    // The union of the cheap node boxes serves only to detect movement; the exact worldBox of each
    // model is computed only when something has changed.
    core::aabbox3df u(-1, -1, -1, 1, 1, 1);
    for (const auto& m : models) {
        m->node()->updateAbsolutePosition();
        u.addInternalBox(m->node()->getTransformedBoundingBox());
    }
    // If neither the models nor the volume moved, the warning face already shown stays as it is.
    if (closeTo(u, lastModelsBox) && closeTo(v, lastVolumeBox))
        return;
    lastModelsBox = u;
    lastVolumeBox = v;
    for (const auto& m : models) {
        const core::aabbox3df b = m->worldBox();
        const bool inside = b.MinEdge.X >= v.MinEdge.X && b.MinEdge.Y >= v.MinEdge.Y && b.MinEdge.Z >= v.MinEdge.Z &&
                            v.MaxEdge.X >= b.MaxEdge.X && v.MaxEdge.Y >= b.MaxEdge.Y && v.MaxEdge.Z >= b.MaxEdge.Z;
        if (inside)
            continue;
        // The first side exceeded wins, in the order -X, +X, -Y, +Y, bottom, and anything else
        // means the top; for example, a model with min X at -5 in a volume starting at 0 gives
        // FaceMinusX even if it is also too tall.
        int face = FaceTop;
        if (v.MinEdge.X > b.MinEdge.X)
            face = FaceMinusX;
        else if (b.MaxEdge.X > v.MaxEdge.X)
            face = FacePlusX;
        else if (v.MinEdge.Y > b.MinEdge.Y)
            face = FaceMinusY;
        else if (b.MaxEdge.Y > v.MaxEdge.Y)
            face = FacePlusY;
        else if (v.MinEdge.Z > b.MinEdge.Z)
            face = FaceBottom;
        // Only the first model found outside is reported.
        volume->showWarningFace(face, false);
        return;
    }
    volume->showWarningFace(FaceNone, false);
}

bool WorkspaceScene::loadModel(const QString& path)
{
    if (!irrDevice)
        return false;
    // Read through QFile: the media archive is searched first for every name and would
    // shadow a user file of the same name.
    QString error;
    scene::SAnimatedMesh* mesh = StlMeshLoader::readFile(path, &error);
    if (!mesh) {
        qDebug().noquote() << "loadModel: cannot read" << path << "-" << error;
        return false;
    }
    const core::aabbox3df box = mesh->getBoundingBox();
    // The vertices are centred on X and Y around the node's origin, with Z unchanged; the node is
    // then placed at (cx, cy, 0). For example, X from 10 to 30 gives cx 20, vertices shifted by
    // -20, and a node at X 20.
    const f32 cx = (box.MinEdge.X + box.MaxEdge.X) * 0.5f;
    const f32 cy = (box.MinEdge.Y + box.MaxEdge.Y) * 0.5f;
    MeshTools::translate(mesh->getMesh(0), core::vector3df(-cx, -cy, 0));
    mesh->recalculateBoundingBox();

    // Each model node gets its own id, which pickModelAt matches against the hit node.
    scene::IAnimatedMeshSceneNode* node = manager->addAnimatedMeshSceneNode(mesh, nullptr, nextNodeId++);
    // The node keeps its own reference to the mesh.
    mesh->drop();
    if (!node)
        return false;
    node->setName(QFileInfo(path).fileName().toUtf8().constData());
    auto model = std::make_unique<TqModelNodeDecorator>(node, irrDevice);
    model->setPosition(core::vector3df(cx, cy, 0));
    addModel(std::move(model));
    return true;
}

void WorkspaceScene::addModel(std::unique_ptr<TqModelNodeDecorator> model)
{
    // Each model's visible changes reach the scene's own hook.
    model->setChangeHook([this] { changed(); });
    models.push_back(std::move(model));
    changed();
}

void WorkspaceScene::forgetCurrentIfAmong(const std::vector<TqModelNodeDecorator*>& removed)
{
    // currentModel is cleared when its decorator has been removed, so it does not point at a
    // destroyed object.
    if (std::find(removed.begin(), removed.end(), currentModel) != removed.end())
        currentModel = nullptr;
}

void WorkspaceScene::clear()
{
    models.clear();
    selected = 0;
    currentModel = nullptr;
    changed();
}

void WorkspaceScene::deleteSelected()
{
    std::vector<TqModelNodeDecorator*> removed;
    for (auto it = models.begin(); it != models.end();) {
        if ((*it)->isSelected()) {
            removed.push_back(it->get());
            // selected drops by one for each model removed.
            --selected;
            it = models.erase(it);
        } else {
            ++it;
        }
    }
    forgetCurrentIfAmong(removed);
    if (!removed.empty())
        changed();
}

int WorkspaceScene::pickModelAt(int x, int y)
{
    if (!irrDevice)
        return -1;
    // The collision manager is fetched on the first pick and kept.
    if (!collision)
        collision = manager->getSceneCollisionManager();
    const core::line3df ray = collision->getRayFromScreenCoordinates(core::position2di(x, y), cameraNode);
    core::vector3df point;
    core::triangle3df triangle;
    // An id mask of 0 tests every node; hits on the grid, the volume or the sky box are filtered
    // out by the id match below.
    scene::ISceneNode* hit = collision->getSceneNodeAndCollisionPointFromRay(ray, point, triangle, 0, nullptr, false);
    if (!hit)
        return -1;
    auto found = std::find_if(models.begin(), models.end(),
                              [hit](const auto& m) { return m->nodeId() == hit->getID(); });
    if (found == models.end())
        return -1;
    TqModelNodeDecorator* model = found->get();
    // Clicking a selected model deselects it and returns -1, and clears currentModel even while
    // other models stay selected.
    if (model->isSelected()) {
        model->setSelected(false);
        model->setOverlayMode(WorkspaceMode::None);
        --selected;
        currentModel = nullptr;
        return -1;
    }
    // Without Ctrl, the click replaces the selection; with Ctrl, it adds to it.
    if (!ctrlHeld) {
        for (const auto& m : models) {
            if (m->isSelected()) {
                m->setSelected(false);
                --selected;
            }
        }
    }
    model->setSelected(true);
    ++selected;
    model->setOverlayMode(currentMode);
    currentModel = model;
    return model->nodeId();
}

void WorkspaceScene::selectAll()
{
    // Overlay modes and currentModel are left as they are.
    selected = int(models.size());
    for (const auto& m : models)
        m->setSelected(true);
}

void WorkspaceScene::deselectAll()
{
    selected = 0;
    for (const auto& m : models)
        m->setSelected(false);
}

void WorkspaceScene::setMode(WorkspaceMode m)
{
    currentMode = m;
    for (const auto& model : models)
        if (model->isSelected())
            model->setOverlayMode(m);
    if (cameraNode)
        cameraNode->setInputReceiverEnabled(true);
    // Switching modes resets that mode's drag reference, so a new drag starts from the current
    // values.
    if (m == WorkspaceMode::Move)
        resetMoveReference();
    else if (m == WorkspaceMode::Turn)
        resetRotateReference();
    else if (m == WorkspaceMode::Scale)
        resetScaleReference();
    changed();
}

TqModelNodeDecorator* WorkspaceScene::firstSelected() const
{
    for (const auto& m : models)
        if (m->isSelected())
            return m.get();
    return nullptr;
}

core::vector3df WorkspaceScene::selectionValue(core::vector3df (TqModelNodeDecorator::*get)() const) const
{
    // One selected: its values, even without a current model (after Select All or a
    // Ctrl click that deselected the current one); two or more: zeros for the group
    // rule; none: the current model's.
    if (selected == 1) {
        if (TqModelNodeDecorator* only = firstSelected())
            return (only->*get)();
    } else if (selected == 0 && currentModel) {
        return (currentModel->*get)();
    }
    return core::vector3df(0, 0, 0);
}

core::vector3df WorkspaceScene::selectionPosition() const
{
    return selectionValue(&TqModelNodeDecorator::absolutePosition);
}

core::vector3df WorkspaceScene::selectionRotation() const
{
    return selectionValue(&TqModelNodeDecorator::rotation);
}

core::vector3df WorkspaceScene::selectionScale() const
{
    return selectionValue(&TqModelNodeDecorator::scale);
}

core::vector3df WorkspaceScene::selectionSize() const
{
    return selectionValue(&TqModelNodeDecorator::size);
}

int WorkspaceScene::selectedExtruder() const
{
    TqModelNodeDecorator* first = firstSelected();
    // Returns -1 when nothing is selected; with several selected, it gives the first one in load
    // order.
    return first ? first->extruder() : -1;
}

QString WorkspaceScene::selectedModelNames() const
{
    QString names;
    for (const auto& m : models)
        if (m->isSelected())
            names += m->name() + ' ';
    // Names are joined by single spaces, and trimming drops the trailing one.
    return names.trimmed();
}

void WorkspaceScene::setCameraView(int view)
{
    if (!irrDevice)
        return;
    cameraNode->setInputReceiverEnabled(true);
    // The view number travels to the camera in UserData1 of a user event, because the device is
    // set to ignore its own input.
    SEvent event;
    event.EventType = EET_USER_EVENT;
    event.UserEvent.UserData1 = view;
    event.UserEvent.UserData2 = 0;
    irrDevice->postEventFromUser(event);
    cameraNode->setInputReceiverEnabled(true);
    changed();
}

core::position2di WorkspaceScene::screenPositionOf(const core::vector3df& p) const
{
    // Before setupScene has run, every point maps to the origin.
    if (!manager)
        return core::position2di(0, 0);
    return manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p, cameraNode);
}
