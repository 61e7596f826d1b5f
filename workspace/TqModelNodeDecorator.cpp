/*
 * Wraps one model scene node and holds all that is shown for it. That means shader materials
 * picked by selection and extruder, a triangle selector for picking, the overlay for each mode
 * (move arrows, size labels, or a rotation arc with its angle) and export to a temporary binary
 * STL. Each setter writes to the node, refreshes its absolute position and then calls the change
 * hook, so observers see up-to-date transforms. The overlay calls draw labels and the arc directly
 * through the driver, so they belong between the start and end of a frame's scene drawing.
 * Destroying the decorator removes the model node.
 */
#include "TqModelNodeDecorator.h"

#include "MeshTools.h"
#include "ModelTriangleSelector.h"
#include "NumberFormat.h"
#include "PrivateTemp.h"
#include "ShaderMaterials.h"
#include "StlMeshWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

using namespace irr;

namespace {

// Unlit and two-sided, so overlays keep their full colour from any side.
video::SMaterial overlayMaterial()
{
    video::SMaterial m;
    m.Wireframe = false;
    m.Lighting = false;
    m.BackfaceCulling = false;
    return m;
}

gui::IGUIFont* labelFont(IrrlichtDevice* device)
{
    gui::IGUIEnvironment* gui = device->getGUIEnvironment();
    // Uses Irrlicht's built-in font when the bitmap font cannot be loaded.
    gui::IGUIFont* font = gui->getFont("media/fontcourier.bmp");
    return font ? font : gui->getBuiltInFont();
}

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

} // namespace

// Snaps by magnitude to the nearest quarter turn up to 360 and keeps the sign; magnitudes above
// 360 give 0. Examples: -100 gives -90, 200 gives 180, 45 gives 0 and 400 gives 0.
float snapAngle(float x)
{
    const float a = std::fabs(x);
    float snapped;
    if (a <= 45)
        snapped = 0;
    else if (a <= 135)
        snapped = 90;
    else if (a <= 225)
        snapped = 180;
    else if (a <= 315)
        snapped = 270;
    else if (a <= 360)
        snapped = 360;
    else
        snapped = 0;
    return x < 0 ? -snapped : snapped;
}

TqModelNodeDecorator::TqModelNodeDecorator(scene::IAnimatedMeshSceneNode* node, IrrlichtDevice* device)
    : modelNode(node)
    , sceneManager(node->getSceneManager())
    , device(device)
{
    // Taken before any scaling; this is the size that resetScale brings back.
    sizeAtConstruction = size();
    // The OpenGL shaders supply four material type ids, and applyMaterial chooses among them.
    ShaderMaterials materials(video::EDT_OPENGL, device);
    materials.create();
    matLeft = materials.left;
    matRight = materials.right;
    matSelectedLeft = materials.selectedLeft;
    matSelectedRight = materials.selectedRight;
    applyMaterial();
    labelBackground = sceneManager->getVideoDriver()->getTexture("media/textBackground.png");
    font = labelFont(device);
    auto* selector = new ModelTriangleSelector(node);
    node->setTriangleSelector(selector);
    // The node keeps the selector, so this releases only the local reference.
    selector->drop();
}

TqModelNodeDecorator::~TqModelNodeDecorator()
{
    hideArrows();
    modelNode->remove();
    if (arc)
        arc->drop();
}

void TqModelNodeDecorator::changed() const
{
    if (changeHook)
        changeHook();
}

void TqModelNodeDecorator::setSelected(bool on)
{
    selected = on;
    applyMaterial();
    changed();
}

void TqModelNodeDecorator::setExtruder(int index)
{
    extruderIndex = index;
    applyMaterial();
    changed();
}

void TqModelNodeDecorator::setOverlayMode(WorkspaceMode mode)
{
    overlay = mode;
    changed();
}

QString TqModelNodeDecorator::name() const
{
    return QString::fromUtf8(modelNode->getName());
}

// The mesh box times the scale, made positive so that a mirrored scale still gives a real size.
// Rotation is ignored.
core::vector3df TqModelNodeDecorator::size() const
{
    const core::aabbox3df& box = modelNode->getBoundingBox();
    const core::vector3df s = (box.MaxEdge - box.MinEdge) * modelNode->getScale();
    return core::vector3df(std::fabs(s.X), std::fabs(s.Y), std::fabs(s.Z));
}

void TqModelNodeDecorator::setPosition(const core::vector3df& p)
{
    modelNode->setPosition(p);
    // Refreshing the absolute transform at once lets the hook and worldBox see the new transform
    // without waiting for a frame.
    modelNode->updateAbsolutePosition();
    changed();
}

void TqModelNodeDecorator::setRotation(const core::vector3df& r)
{
    modelNode->setRotation(r);
    modelNode->updateAbsolutePosition();
    changed();
}

void TqModelNodeDecorator::setScale(const core::vector3df& s)
{
    modelNode->setScale(s);
    modelNode->updateAbsolutePosition();
    changed();
}

core::aabbox3df TqModelNodeDecorator::worldBox() const
{
    scene::IAnimatedMesh* mesh = modelNode->getMesh();
    return MeshTools::transformedBox(mesh ? mesh->getMesh(0) : nullptr, modelNode->getRelativeTransformation());
}

void TqModelNodeDecorator::applyMaterial()
{
    // Selected with extruder 0 uses selectedLeft, and selected with any other extruder uses
    // selectedRight. Unselected uses left or right in the same way. Selection also shows the
    // bounding box.
    int type = matSelectedRight;
    if (!selected)
        type = extruderIndex == 0 ? matLeft : matRight;
    else if (extruderIndex == 0)
        type = matSelectedLeft;
    modelNode->setDebugDataVisible(selected ? scene::EDS_BBOX : scene::EDS_OFF);
    for (u32 i = 0; i < modelNode->getMaterialCount(); ++i) {
        video::SMaterial& m = modelNode->getMaterial(i);
        m.Lighting = false;
        m.MaterialType = video::E_MATERIAL_TYPE(type);
    }
}

void TqModelNodeDecorator::layFlat()
{
    // X and Y snap to quarter turns so the model rests on a face; Z keeps its angle.
    core::vector3df r = rotation();
    r.X = snapAngle(r.X);
    r.Y = snapAngle(r.Y);
    setRotation(r);
    placeOnPlatform();
}

void TqModelNodeDecorator::placeOnPlatform()
{
    // The lowest vertex, not the loose box, which floats for a turned model.
    core::vector3df p = absolutePosition();
    const core::aabbox3df box = worldBox();
    // A gap of 0.001 or less is left as it is. Otherwise the lowest point moves to Z 0, which
    // lowers a floating model or lifts a sunken one.
    if (std::fabs(box.MinEdge.Z) > 0.001f)
        p.Z -= box.MinEdge.Z;
    setPosition(p);
}

void TqModelNodeDecorator::centerOnPlatform()
{
    // The model is first set at X = Y = 0, so the box centre equals the geometry's offset from the
    // origin. That offset is then subtracted.
    const f32 z = absolutePosition().Z;
    setPosition(core::vector3df(0, 0, z));
    const core::aabbox3df box = modelNode->getTransformedBoundingBox();
    const core::vector3df centre = box.getCenter();
    setPosition(core::vector3df(-centre.X, -centre.Y, z));
}

void TqModelNodeDecorator::scaleToFit(float maxX, float maxY, float maxZ)
{
    const f32 limit[3] = {maxX, maxY, maxZ};
    const core::vector3df startScale = scale();
    const core::vector3df startSize = size();
    auto component = [](const core::vector3df& v, int i) { return i == 0 ? v.X : (i == 1 ? v.Y : v.Z); };

    bool settled = false;
    f32 t = 1;
    // After 100 passes without settling, or after a step that would give a non-finite or
    // non-positive scale, the code falls back to a uniform factor.
    for (int pass = 0; pass < 100; ++pass) {
        if (std::fabs(t) <= 0.001f) {
            settled = true;
            break;
        }
        const core::vector3df s = size();
        int axis = -1;
        f32 leastRoom = 0;
        for (int i = 2; i >= 0; --i) { // Z wins ties, then Y
            if (component(s, i) <= 0)
                continue;
            const f32 room = limit[i] - component(s, i);
            if (axis < 0 || room < leastRoom) {
                axis = i;
                leastRoom = room;
            }
        }
        if (axis < 0)
            return; // no extent on any axis: nothing to fit
        t = leastRoom / component(s, axis);
        const f32 d = component(scale(), axis);
        // The scale is multiplied by 1 + t / d. At scale 1 this is an exact fit: size 50 with
        // limit 100 gives t 1 and scale 2, and the next pass finds t 0. Other scales need several
        // passes.
        const core::vector3df next = scale() * t / d + scale();
        if (!std::isfinite(next.X) || !std::isfinite(next.Y) || !std::isfinite(next.Z) || next.X <= 0 ||
            next.Y <= 0 || next.Z <= 0)
            break;
        setScale(next);
    }
    // Counts as settled when the final pass already had a step of 0.001 or less.
    if (std::fabs(t) <= 0.001f)
        settled = true;
    if (settled)
        return;
    // The repetition runs away for some starts; take the limit it approaches.
    f32 factor = std::numeric_limits<f32>::max();
    // Example: start size (50, 40, 10) with limits of 100 gives factors 2, 2.5 and 10, so the
    // start scale is doubled.
    for (int i = 0; i < 3; ++i)
        if (component(startSize, i) > 0)
            factor = std::min(factor, limit[i] / component(startSize, i));
    if (factor == std::numeric_limits<f32>::max() || !std::isfinite(factor) || factor <= 0) {
        setScale(startScale);
        return;
    }
    setScale(startScale * factor);
}

void TqModelNodeDecorator::resetPosition()
{
    setPosition(core::vector3df(0, 0, 0));
}

void TqModelNodeDecorator::resetScale()
{
    // Per axis, size divided by scale is the unscaled extent. Example: a construction size of 20
    // and size 40 at scale 2 give extent 20, so scale 1. Axes with no size or zero scale keep
    // their scale.
    const core::vector3df s = size();
    core::vector3df k = scale();
    if (s.X > 0 && k.X != 0)
        k.X = sizeAtConstruction.X / (s.X / k.X);
    if (s.Y > 0 && k.Y != 0)
        k.Y = sizeAtConstruction.Y / (s.Y / k.Y);
    if (s.Z > 0 && k.Z != 0)
        k.Z = sizeAtConstruction.Z / (s.Z / k.Z);
    setScale(k);
}

void TqModelNodeDecorator::updateOverlay()
{
    // Each call rebuilds the label list, so it holds only what this call drew.
    labels.clear();
    if (overlay == WorkspaceMode::Move) {
        // Move mode keeps its arrows between calls; every other mode removes them.
        showMoveArrows(modelNode->getPosition());
        return;
    }
    hideArrows();
    if (overlay == WorkspaceMode::Scale)
        showSizeLabels(modelNode->getTransformedBoundingBox());
    else if (overlay == WorkspaceMode::Turn)
        showRotationArc(modelNode->getRotation(), modelNode->getPosition(), modelNode->getTransformedBoundingBox());
}

void TqModelNodeDecorator::hideArrows()
{
    for (auto& node : arrows) {
        if (node) {
            node->remove();
            node = nullptr;
            arrowsChanged = true;
        }
    }
}

bool TqModelNodeDecorator::takeArrowChange()
{
    // Reports whether arrows were added, removed or rescaled since the last call, and clears the
    // flag.
    const bool was = arrowsChanged;
    arrowsChanged = false;
    return was;
}

void TqModelNodeDecorator::showMoveArrows(const core::vector3df& p)
{
    static const char* names[3] = {"xArrow", "yArrow", "zArrow"};
    static const u32 cylinder[3] = {0x00F00023, 0x00C8C8C8, 0x0064FF64};
    static const u32 cone[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    static const core::vector3df turn[3] = {{0, 0, -90}, {0, 0, 0}, {90, 0, 0}};
    video::SMaterial material = overlayMaterial();
    material.AntiAliasing = 15;
    const f32 value[3] = {p.X, p.Y, p.Z};
    for (int axis = 0; axis < 3; ++axis) {
        // An axis at 0 gets no arrow and no label.
        if (value[axis] == 0) {
            if (arrows[axis]) {
                arrows[axis]->remove();
                arrows[axis] = nullptr;
                arrowsChanged = true;
            }
            continue;
        }
        if (!arrows[axis]) {
            scene::IAnimatedMesh* mesh = sceneManager->addArrowMesh(names[axis], video::SColor(cylinder[axis]),
                                                                    video::SColor(cone[axis]), 100, 100, 100, 85, 1, 3);
            // When addArrowMesh gives no mesh, the mesh cached under the same name is used.
            if (!mesh)
                mesh = sceneManager->getMesh(names[axis]);
            if (!mesh)
                continue;
            arrows[axis] = sceneManager->addMeshSceneNode(mesh->getMesh(0), nullptr, -1);
            arrows[axis]->setRotation(turn[axis]);
            arrows[axis]->setPosition(core::vector3df(0, 0, 3));
            arrowsChanged = true;
        }
        // The arrow mesh is 100 long along Y, so 50 scales it by 0.5. A negative value points it
        // the other way.
        const core::vector3df length(1, value[axis] / 100, 1);
        if (arrows[axis]->getScale() != length)
            arrowsChanged = true;
        arrows[axis]->setScale(length);
        arrows[axis]->getMaterial(0) = material;
        // X is shown negated, matching the loader's X negation; Y and Z are shown as stored.
        const f32 shown = axis == 0 ? -p.X : value[axis];
        core::vector3df end(axis == 0 ? p.X : 0, axis == 1 ? p.Y : 0, axis == 2 ? p.Z : 1);
        drawLabel3D(core::vector3df(0, 0, 1), end, formatShown(double(shown), 'f', 1));
    }
}

void TqModelNodeDecorator::showSizeLabels(const core::aabbox3df& box)
{
    const core::vector3df& lo = box.MinEdge;
    const core::vector3df& hi = box.MaxEdge;
    // Each label sits at the middle of an edge from the minimum corner and shows that edge's
    // length to one decimal.
    drawLabel3D({hi.X, hi.Y, lo.Z}, {lo.X, hi.Y, lo.Z}, formatShown(double(hi.X - lo.X), 'f', 1));
    drawLabel3D({lo.X, hi.Y, lo.Z}, {lo.X, lo.Y, lo.Z}, formatShown(double(hi.Y - lo.Y), 'f', 1));
    drawLabel3D({lo.X, lo.Y, hi.Z}, {lo.X, lo.Y, lo.Z}, formatShown(double(hi.Z - lo.Z), 'f', 1));
}

void TqModelNodeDecorator::showRotationArc(const core::vector3df& r, const core::vector3df& p,
                                           const core::aabbox3df& box)
{
    if (r.Z == 0)
        return;
    // The radius comes from the first box seen, so the arc keeps its size while the model turns.
    if (arcRadius == 0)
        arcRadius = std::max(box.MaxEdge.X - box.MinEdge.X, box.MaxEdge.Y - box.MinEdge.Y);
    if (arc) {
        arc->drop();
        arc = nullptr;
    }
    // int(a) truncates, so 12.7 degrees draws 12 degrees of arc while the label shows 12.70.
    const f32 a = core::clamp(r.Z, -360.f, 360.f);
    constexpr int kSegments = 360;
    arc = buildArcBuffer(kSegments, arcRadius * 3 * 0.25f, video::SColor(0xFFFFFFFF), p, int(a));

    video::IVideoDriver* driver = sceneManager->getVideoDriver();
    video::SMaterial material = overlayMaterial();
    material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    material.Thickness = 1.5f;
    driver->setMaterial(material);
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    driver->drawVertexPrimitiveList(arc->getVertices(), arc->getVertexCount(), arc->getIndices(),
                                    arc->getIndexCount() - 1, video::EVT_STANDARD, scene::EPT_LINE_LOOP,
                                    video::EIT_16BIT);

    // Vertex k degrees from the start sits at 1 + k0 - k.
    const int k0 = arc->getVertexCount() - 2;
    // With 360 segments each degree is one vertex, so this is the point one degree along. The
    // label sits halfway between it and the centre.
    const int oneDegree = std::max(1, k0 + 1 - kSegments / 360);
    drawLabel3D(arc->Vertices[0].Pos, arc->Vertices[u32(std::min(oneDegree, k0 + 1))].Pos,
                formatShown(double(a), 'f', 2) + QLatin1Char(' ') + QChar(0x00B0));
}

scene::SMeshBuffer* TqModelNodeDecorator::buildArcBuffer(int segments, float radius, video::SColor colour,
                                                         const core::vector3df& centre, int degrees)
{
    auto* buffer = new scene::SMeshBuffer;
    const core::vector3df normal(0, 0, 1);
    buffer->Vertices.push_back(video::S3DVertex(core::vector3df(centre.X, centre.Y, 0), normal, colour, {0, 0}));
    buffer->Indices.push_back(0);
    // Zero degrees is drawn as one degree, and a negative angle runs clockwise.
    const int n = degrees == 0 ? 1 : degrees;
    const f64 full = n < 0 ? -2 * core::PI64 : 2 * core::PI64;
    // Points run from the far end back to angle 0, one every 360 / segments degrees, all at Z 0.
    // Example: 90 degrees gives k from 90 to 0, which is 91 points after the centre. Indices are
    // 16-bit, so they must stay below 65536.
    for (int k = segments * std::abs(n) / 360; k >= 0; --k) {
        const f64 angle = k * full / segments;
        buffer->Vertices.push_back(video::S3DVertex(
            core::vector3df(f32(std::cos(angle) * radius + centre.X), f32(std::sin(angle) * radius + centre.Y), 0),
            normal, colour, {0, 0}));
        buffer->Indices.push_back(u16(k + 1));
    }
    buffer->recalculateBoundingBox();
    return buffer;
}

void TqModelNodeDecorator::drawLabel3D(const core::vector3df& a, const core::vector3df& b, const QString& text)
{
    labels.append(text);
    scene::ISceneCollisionManager* collision = sceneManager->getSceneCollisionManager();
    // The midpoint is projected with the active camera. It becomes the top-left corner of a 60 x
    // 30 box, and the text is centred in that box.
    const core::position2di s =
        collision->getScreenCoordinatesFrom3DPosition((a + b) / 2, sceneManager->getActiveCamera());
    video::IVideoDriver* driver = sceneManager->getVideoDriver();
    if (labelBackground)
        driver->draw2DImage(labelBackground, s, core::recti(0, 0, 60, 30), nullptr, video::SColor(0xFFFFFFFF), true);
    if (font)
        font->draw(wide(text).c_str(), core::recti(s, s + core::position2di(60, 30)), video::SColor(0xFFFFFFFF), true,
                   true);
}

scene::IMesh* TqModelNodeDecorator::exportMesh() const
{
    scene::IAnimatedMesh* animated = modelNode->getMesh();
    if (!animated || !animated->getMesh(0))
        return nullptr;
    scene::SMesh* copy = MeshTools::copyMesh(animated->getMesh(0));
    const scene::IMeshManipulator* manipulator = sceneManager->getMeshManipulator();
    // Applies the node's relative transform, then negates X and flips the faces. Mirroring alone
    // would reverse the winding, and the flip makes the writer's normals point outward again.
    manipulator->transform(copy, modelNode->getRelativeTransformation());
    manipulator->scale(copy, core::vector3df(-1, 1, 1));
    manipulator->flipSurfaces(copy);
    return copy;
}

QString TqModelNodeDecorator::exportStl(QString* error) const
{
    scene::IMesh* mesh = exportMesh();
    if (!mesh) {
        if (error)
            *error = QCoreApplication::translate("TqModelNodeDecorator", "%1 has no mesh").arg(name());
        return QString();
    }
    // On an empty path the error stays as createPrivateTempFile set it.
    const QString path = createPrivateTempFile(QStringLiteral("Tolvex_%d.stl"), error);
    QString why;
    const bool written = !path.isEmpty() && writeBinaryStl(mesh, path, &why);
    // The copy is dropped whether the write worked or not.
    mesh->drop();
    if (!written) {
        if (!path.isEmpty()) {
            // A failed write deletes the temporary file and returns an empty path.
            QFile::remove(path);
            if (error)
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        }
        return QString();
    }
    return path;
}
