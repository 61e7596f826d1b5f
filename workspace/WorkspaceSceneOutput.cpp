// Transforms of the selection and file output of the plate.
#include "WorkspaceScene.h"

#include "Folders.h"
#include "PrivateTemp.h"
#include "ProgramRunner.h"
#include "StlMeshWriter.h"
#include "TolvexNode.h"
#include "TqModelNodeDecorator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace irr;

namespace {

// Why the bundle tool gave no bundle, with what it said.
QString bundleToolFailure(const ProgramResult& result, const QString& said)
{
    // The reason is the first stage that failed, in this order: start, exit, exit code, and then a
    // clean run that left no file. The tool's error output follows after a colon, so exit code 3
    // with "bad mesh" gives "…exit code 3: bad mesh".
    QString why;
    if (!result.started)
        why = QCoreApplication::translate("WorkspaceScene", "the bundle tool could not be started");
    else if (!result.normalExit)
        why = QCoreApplication::translate("WorkspaceScene", "the bundle tool stopped unexpectedly");
    else if (result.exitCode != 0)
        why = QCoreApplication::translate("WorkspaceScene", "the bundle tool failed with exit code %1").arg(result.exitCode);
    else
        why = QCoreApplication::translate("WorkspaceScene", "the bundle tool wrote no bundle");
    return said.isEmpty() ? why : QStringLiteral("%1: %2").arg(why, said);
}

} // namespace

void WorkspaceScene::applyGroup(const core::vector3df& v, core::vector3df& reference,
                                void (TqModelNodeDecorator::*set)(const core::vector3df&),
                                core::vector3df (TqModelNodeDecorator::*get)() const)
{
    // With one selected model, v is set as it is. With two or more, each model moves by v -
    // reference and the reference becomes v, so the next call applies only the step: from
    // reference 0, v 10 moves each model +10 and then v 15 moves it +5 more; the reset…Reference
    // calls put the base back to zero.
    const bool group = selected >= 2;
    for (const auto& m : models) {
        if (!m->isSelected())
            continue;
        ((*m).*set)(group ? ((*m).*get)() + (v - reference) : v);
    }
    if (group)
        reference = v;
}

void WorkspaceScene::moveSelectedTo(const core::vector3df& v)
{
    applyGroup(v, moveReference, &TqModelNodeDecorator::setPosition, &TqModelNodeDecorator::absolutePosition);
}

void WorkspaceScene::rotateSelectedTo(const core::vector3df& v)
{
    applyGroup(v, turnReference, &TqModelNodeDecorator::setRotation, &TqModelNodeDecorator::rotation);
}

void WorkspaceScene::scaleSelectedTo(const core::vector3df& v)
{
    const bool group = selected >= 2;
    for (const auto& m : models) {
        if (!m->isSelected())
            continue;
        // A single model takes v as its scale factors.
        if (!group) {
            m->setScale(v);
            continue;
        }
        // v is a size in millimetres: each model grows by v - reference. An axis with no
        // extent or a zero scale has no size to grow from and stays as it is.
        const core::vector3df size = m->size();
        core::vector3df scale = m->scale();
        auto grow = [](f32& s, f32 value, f32 extent, f32 ref) {
            if (extent != 0 && s != 0)
                s = (value + extent - ref) / (extent / s);
        };
        grow(scale.X, v.X, size.X, scaleReference.X);
        grow(scale.Y, v.Y, size.Y, scaleReference.Y);
        grow(scale.Z, v.Z, size.Z, scaleReference.Z);
        m->setScale(scale);
    }
    if (group)
        scaleReference = v;
}

void WorkspaceScene::scaleSelectedBy(float d)
{
    for (const auto& m : models) {
        if (!m->isSelected())
            continue;
        const core::vector3df s = m->scale() + core::vector3df(d, d, d);
        // Each axis must stay within (0, 1000]. The walk stops at the first model that would leave
        // this range, and models before it in the list keep their new scale.
        if (s.X <= 0 || s.Y <= 0 || s.Z <= 0 || s.X > 1000 || s.Y > 1000 || s.Z > 1000)
            return;
        m->setScale(s);
    }
}

void WorkspaceScene::layFlatSelected()
{
    for (const auto& m : models)
        if (m->isSelected())
            m->layFlat();
}

void WorkspaceScene::centerSelected()
{
    for (const auto& m : models)
        if (m->isSelected())
            m->centerOnPlatform();
}

void WorkspaceScene::placeSelectedOnPlatform()
{
    for (const auto& m : models)
        if (m->isSelected())
            m->placeOnPlatform();
}

void WorkspaceScene::scaleSelectedToFit()
{
    // Without a machine type the volume is a 2 mm placeholder, nothing to fit into.
    if (!volume || !volume->hasMachineType())
        return;
    const core::aabbox3df& box = volume->getBoundingBox();
    // The box's extent may come out negative on an axis, hence the absolute values.
    const core::vector3df extent = box.MaxEdge - box.MinEdge;
    for (const auto& m : models)
        if (m->isSelected())
            m->scaleToFit(std::fabs(extent.X), std::fabs(extent.Y), std::fabs(extent.Z));
}

void WorkspaceScene::resetSelectedPosition()
{
    for (const auto& m : models)
        if (m->isSelected())
            m->resetPosition();
}

void WorkspaceScene::resetSelectedScale()
{
    for (const auto& m : models)
        if (m->isSelected())
            m->resetScale();
}

void WorkspaceScene::resetSelectedRotation()
{
    rotateSelectedTo(core::vector3df(0, 0, 0));
}

void WorkspaceScene::setExtruderOfSelected(int extruder)
{
    for (const auto& m : models)
        if (m->isSelected())
            m->setExtruder(extruder);
}

void WorkspaceScene::setExtruderOfSelected(bool right)
{
    setExtruderOfSelected(right ? 1 : 0);
}

void WorkspaceScene::duplicateSelected()
{
    std::vector<std::unique_ptr<TqModelNodeDecorator>> copies;
    for (const auto& m : models) {
        if (!m->isSelected())
            continue;
        // The clone belongs to the source's parent; clone() has dropped its own reference.
        auto* clone = static_cast<scene::IAnimatedMeshSceneNode*>(m->node()->clone());
        if (!clone)
            continue;
        // Each copy gets the next id in turn.
        clone->setID(nextNodeId++);
        auto copy = std::make_unique<TqModelNodeDecorator>(clone, irrDevice);
        // The copy is placed 20 mm along -X and 10 mm along -Y from its source.
        copy->setPosition(m->absolutePosition() + core::vector3df(-20, -10, 0));
        copies.push_back(std::move(copy));
    }
    // Copies are handed to addModel only after the walk over models has finished.
    for (auto& copy : copies)
        addModel(std::move(copy));
}

void WorkspaceScene::assignAllToRightExtruder()
{
    for (const auto& m : models)
        m->setExtruder(1);
}

void WorkspaceScene::resetMoveReference()
{
    moveReference = core::vector3df(0, 0, 0);
}

void WorkspaceScene::resetScaleReference()
{
    scaleReference = core::vector3df(0, 0, 0);
}

void WorkspaceScene::resetRotateReference()
{
    turnReference = core::vector3df(0, 0, 0);
}

int WorkspaceScene::extruderUsage() const
{
    // 1 for an empty plate, 2 when the models use both extruders, otherwise 0 for all left or 1
    // for all right. Comparing neighbours is enough, since all of them agree only if each pair
    // agrees: extruders 0, 0, 1 give 2.
    if (models.empty())
        return 1;
    for (size_t i = 1; i < models.size(); ++i)
        if ((models[i - 1]->extruder() != 0) != (models[i]->extruder() != 0))
            return 2;
    return models.front()->extruder() == 0 ? 0 : 1;
}

QString WorkspaceScene::outputBaseName() const
{
    if (models.empty())
        return QString();
    if (models.size() == 1)
        return models.front()->name().chopped(std::min(4, models.front()->name().size()));
    return QStringLiteral("MultiMesh");
}

bool WorkspaceScene::writeStl(scene::IMesh* mesh, const QString& path, QString* error)
{
    QString why;
    if (!writeBinaryStl(mesh, path, &why)) {
        qDebug().noquote() << "writeStl:" << path << "-" << why;
        if (error)
            *error = why;
        return false;
    }
    return true;
}

scene::IMesh* WorkspaceScene::mergedExport(bool selectionOnly)
{
    // Asking for the selection with nothing selected exports every model.
    const bool useSelection = selectionOnly && selected > 0;
    auto* merged = new scene::SMesh;
    for (const auto& m : models) {
        if (useSelection && !m->isSelected())
            continue;
        scene::IMesh* mesh = m->exportMesh();
        if (!mesh)
            continue;
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            merged->addMeshBuffer(mesh->getMeshBuffer(b));
        mesh->drop();
    }
    merged->recalculateBoundingBox();
    // The caller owns the one reference to the merged mesh and must drop it.
    return merged;
}

bool WorkspaceScene::saveAllAsStl(const QString& path, QString* error)
{
    // An empty plate gives false and leaves error untouched.
    if (models.empty())
        return false;
    scene::IMesh* merged = mergedExport(false);
    const bool ok = writeStl(merged, path, error);
    merged->drop();
    return ok;
}

bool WorkspaceScene::saveSelectionAsStl(const QString& path, QString* error)
{
    if (models.empty())
        return false;
    scene::IMesh* merged = mergedExport(true);
    const bool ok = writeStl(merged, path, error);
    merged->drop();
    return ok;
}

QString WorkspaceScene::selectedTempStl(QString* error)
{
    // With Ctrl held, or with nothing selected, the result is empty and error is not set.
    if (ctrlHeld)
        return QString();
    TqModelNodeDecorator* first = firstSelected();
    return first ? first->exportStl(error) : QString();
}

QStringList WorkspaceScene::extruderStls(int extruder, QString* error)
{
    QStringList paths;
    // The result is all or nothing: when one model fails, the files already written are removed.
    // No model on this extruder gives an empty list with no error.
    for (const auto& m : models) {
        if (m->extruder() != extruder)
            continue;
        const QString path = m->exportStl(error);
        // A model left out would be missing from the print without a word.
        if (path.isEmpty()) {
            for (const QString& written : paths)
                QFile::remove(written);
            return QStringList();
        }
        paths << path;
    }
    return paths;
}

QStringList WorkspaceScene::leftExtruderStls(QString* error)
{
    return extruderStls(0, error);
}

QStringList WorkspaceScene::rightExtruderStls(QString* error)
{
    return extruderStls(1, error);
}

QString WorkspaceScene::exportBundle(QString* error)
{
    QStringList arguments;
    QStringList written;
    // What a failed call wrote goes again: the folder may be short of room.
    auto fail = [&written](const QString& output = QString()) {
        for (const QString& path : written)
            QFile::remove(path);
        if (!output.isEmpty())
            QFile::remove(output);
        return QString();
    };
    for (const auto& m : models) {
        const QString path = m->exportStl(error);
        if (path.isEmpty())
            return fail();
        written << path;
        // The arguments come in pairs, flag and path, with the output added last: a left and a
        // right model give "-l a.stl -r b.stl output".
        arguments << (m->extruder() != 0 ? QStringLiteral("-r") : QStringLiteral("-l")) << path;
    }
    if (arguments.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("WorkspaceScene", "the plate holds no models");
        return QString();
    }
    const QString output = createPrivateTempFile(QStringLiteral("modes_%d.zarth"), error);
    if (output.isEmpty())
        return fail();
    // The name is ours now; the tool writes the file itself.
    QFile::remove(output);
    arguments << output;
    const QString tool = mixToolDirPath() + QStringLiteral("vorn_mix_tool");
    // The tool may take long on a full plate; a half-written bundle is worse than a wait.
    const ProgramResult result = runProgram(tool, arguments, QString(), -1);
    // Success needs a clean run and a non-empty file at the output path.
    if (result.succeeded() && QFileInfo(output).isFile() && QFileInfo(output).size() > 0)
        return output;
    const QString said = QString::fromLocal8Bit(result.standardError).trimmed();
    qWarning().noquote() << "exportBundle: the bundle tool failed (exit" << result.exitCode << ")" << said;
    if (error)
        *error = bundleToolFailure(result, said);
    return fail(output);
}
