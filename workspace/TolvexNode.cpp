/*
 * Scene node for a machine's build volume. It draws its own wire box and owns two separate mesh
 * nodes attached to the scene root: the textured plate and an optional warning plane.
 * setMachineType rebuilds the plate, then forces the warning plane to be rebuilt at the new size.
 * The destructor removes both nodes, because they are not children of this node.
 */
#include "TolvexNode.h"

#include "MachineConfig.h"

#include <QFile>

using namespace irr;

namespace {

// Unlit, two-sided and blended by the texture's alpha, so see-through parts of the image show the
// scene behind them.
video::SMaterial planeMaterial(video::ITexture* texture)
{
    video::SMaterial m;
    m.Wireframe = false;
    m.Lighting = false;
    m.BackfaceCulling = false;
    m.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m.setTexture(0, texture);
    return m;
}

} // namespace

TolvexNode::TolvexNode(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, MachineConfig* machineType)
    : scene::ISceneNode(parent, manager, id)
{
    setMachineType(machineType);
}

TolvexNode::~TolvexNode()
{
    if (platform)
        platform->remove();
    if (warning)
        warning->remove();
}

void TolvexNode::setMachineType(MachineConfig* type)
{
    // Sameness is decided by sameType, not by pointer, so another object of the same type is
    // ignored and the old dimensions stay.
    if (!type || (machine && machine->sameType(type)))
        return;
    machine = type;
    width = f32(type->platformX());
    depth = f32(type->platformY());
    height = f32(type->platformZ());
    plateTexturePath = type->platformImage();
    buildPlatform(width, depth, height, plateTexturePath);
    // Forcing rebuilds the current face even when it is unchanged, so the plane takes the new
    // size.
    showWarningFace(face, true);
}

void TolvexNode::buildPlatform(f32 w, f32 d, f32 h, const QString& texturePath)
{
    // The old plate is removed first, so only one plate exists at a time.
    if (platform) {
        platform->remove();
        platform = nullptr;
    }
    video::ITexture* texture = nullptr;
    // The driver would log a failed load; a type without an image just has a bare plate.
    if (!texturePath.isEmpty() && QFile::exists(texturePath))
        texture = SceneManager->getVideoDriver()->getTexture(QFile::encodeName(texturePath).constData());
    material = planeMaterial(texture);
    // Example: 200 x 150 x 100 gives a box from (-100, -75, 0) to (100, 75, 100), resting on the
    // plate.
    box = core::aabbox3df(-w / 2, -d / 2, 0, w / 2, d / 2, h);
    scene::IMesh* mesh = SceneManager->getGeometryCreator()->createPlaneMesh(
        core::dimension2df(w, d), core::dimension2du(1, 1), nullptr, core::dimension2df(1, 1));
    platform = SceneManager->addMeshSceneNode(mesh, nullptr, -1);
    // The plane mesh lies in XZ; a 90-degree turn about X lays it in XY at Z 0.
    platform->setRotation(core::vector3df(90, 0, 0));
    platform->setPosition(core::vector3df(0, 0, 0));
    platform->getMaterial(0) = material;
    // The scene node keeps its own reference, so this drop releases only the creator's reference.
    mesh->drop();
}

void TolvexNode::showWarningFace(int newFace, bool force)
{
    if (!force && newFace == face)
        return;
    face = newFace;
    if (warning) {
        warning->remove();
        warning = nullptr;
    }
    // Faces outside 0..5, or no machine type, only remove the old plane.
    if (face < 0 || face > 5 || !machine)
        return;
    video::SMaterial m = planeMaterial(SceneManager->getVideoDriver()->getTexture("warningPNG.png"));
    core::dimension2df size;
    core::vector3df rotation;
    core::vector3df position;
    // Each plane has its side's size and is centred on that side. The Y sides need no turn, and
    // the X sides turn 90 degrees about Z. Every other value in 0..5 falls to the default case,
    // the -X side.
    switch (face) {
    case FaceTop: size = {width, depth}; rotation = {90, 0, 0}; position = {0, 0, height}; break;
    case FaceBottom: size = {width, depth}; rotation = {90, 0, 0}; position = {0, 0, 0}; break;
    case FaceMinusY: size = {width, height}; position = {0, -depth / 2, height / 2}; break;
    case FacePlusY: size = {width, height}; position = {0, depth / 2, height / 2}; break;
    case FacePlusX: size = {depth, height}; rotation = {0, 0, 90}; position = {width / 2, 0, height / 2}; break;
    default: size = {depth, height}; rotation = {0, 0, 90}; position = {-width / 2, 0, height / 2}; break;
    }
    scene::IMesh* mesh = SceneManager->getGeometryCreator()->createPlaneMesh(size, core::dimension2du(1, 1), &m,
                                                                             core::dimension2df(1, 1));
    warning = SceneManager->addMeshSceneNode(mesh, nullptr, -1);
    warning->setRotation(rotation);
    warning->setPosition(position);
    warning->getMaterial(0) = m;
    mesh->drop();
}

void TolvexNode::OnRegisterSceneNode()
{
    // A hidden node neither draws itself nor registers its children.
    if (IsVisible) {
        SceneManager->registerNodeForRendering(this);
        ISceneNode::OnRegisterSceneNode();
    }
}

void TolvexNode::render()
{
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    // The box uses this node's transform, so moving the node moves the box but not the plate or
    // the warning plane.
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    video::SMaterial m;
    m.Wireframe = false;
    m.Lighting = false;
    m.BackfaceCulling = false;
    m.AntiAliasing = video::EAAM_POINT_SMOOTH;
    driver->setMaterial(m);
    driver->draw3DBox(box, video::SColor(0x643C82E1));
}
