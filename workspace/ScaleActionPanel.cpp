/*
 * Scale panel that turns typed sizes into scale factors. A box's valueChanged marks its axis as
 * edited, unless filling shows the panel itself is writing values. editingFinished then runs
 * applySize, which computes a factor from the unscaled size and sends it to the scene. Reset and
 * Maximum Size act on the scene and then refill the panel.
 */
#include "ScaleActionPanel.h"

#include "ui_ScaleActionPanel.h"

#include "WorkspaceScene.h"

#include <cmath>

namespace {

// Below this an axis has no extent to scale from.
const float minUnscaledSize = 1e-6f;

float& component(irr::core::vector3df& v, int axis)
{
    // Any axis other than 0 or 1 selects Z.
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

} // namespace

ScaleActionPanel::ScaleActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ScaleActionPanel)
    , scene(scene)
{
    ui->setupUi(this);
    updatePanel();
}

ScaleActionPanel::~ScaleActionPanel()
{
    delete ui;
}

QDoubleSpinBox* ScaleActionPanel::box(int axis) const
{
    return axis == 0 ? ui->XSpin : (axis == 1 ? ui->YSpin : ui->ZSpin);
}

void ScaleActionPanel::updatePanel()
{
    if (!scene)
        return;
    const bool several = scene->hasMultipleSelection();
    // With several models, uniform scaling is turned off and locked; with one model, it is turned
    // on and can be changed.
    ui->uniformScaleChkBox->setChecked(!several);
    ui->uniformScaleChkBox->setEnabled(!several);
    // Marks the writes that follow as the panel's own, so they never count as user edits.
    filling = true;
    refillSizes();
    filling = false;
}

void ScaleActionPanel::refillSizes()
{
    if (!scene)
        return;
    const irr::core::vector3df s = scene->selectionSize();
    const float values[3] = {s.X, s.Y, s.Z};
    for (int axis = 0; axis < 3; ++axis) {
        QDoubleSpinBox* spin = box(axis);
        // blockSignals returns the previous state, which is restored afterwards instead of forcing
        // signals back on.
        const bool blocked = spin->blockSignals(true);
        spin->setValue(double(values[axis]));
        spin->blockSignals(blocked);
    }
}

void ScaleActionPanel::on_XSpin_valueChanged(double arg1)
{
    // Values below 0.1 do not mark the axis, so applySize ignores them.
    if (arg1 >= 0.1 && !filling)
        edited[0] = true;
}

void ScaleActionPanel::on_YSpin_valueChanged(double arg1)
{
    if (arg1 >= 0.1 && !filling)
        edited[1] = true;
}

void ScaleActionPanel::on_ZSpin_valueChanged(double arg1)
{
    if (arg1 >= 0.1 && !filling)
        edited[2] = true;
}

void ScaleActionPanel::on_resetBtn_clicked()
{
    if (!scene)
        return;
    scene->resetSelectedScale();
    updatePanel();
}

void ScaleActionPanel::on_maxSizeBtn_clicked()
{
    if (!scene)
        return;
    scene->scaleSelectedToFit();
    updatePanel();
}

void ScaleActionPanel::on_XSpin_editingFinished()
{
    applySize(0);
}

void ScaleActionPanel::on_YSpin_editingFinished()
{
    applySize(1);
}

void ScaleActionPanel::on_ZSpin_editingFinished()
{
    applySize(2);
}

void ScaleActionPanel::applySize(int axis)
{
    // Finishing an edit on an axis that was not typed into, for example when focus just leaves the
    // box, changes nothing.
    if (!scene || !edited[axis])
        return;
    const double v = box(axis)->value();
    if (v < 0.1 || filling)
        return;
    irr::core::vector3df size = scene->selectionSize();
    irr::core::vector3df scale = scene->selectionScale();
    if (scene->hasMultipleSelection()) {
        // With several models, the three box values go to scaleSelectedTo as they stand, and no
        // factor is computed.
        scene->scaleSelectedTo(irr::core::vector3df(float(ui->XSpin->value()), float(ui->YSpin->value()),
                                                    float(ui->ZSpin->value())));
        edited[axis] = false;
        return;
    }
    // A flat axis or a zero scale has no unscaled size to divide by: refuse the edit.
    const float factor = component(scale, axis);
    // Example: X shows 40 mm at scale 2, so the unscaled size is 20 mm. Typing 30 gives a factor
    // of 30 / 20 = 1.5.
    const float unscaled = factor != 0.0f ? component(size, axis) / factor : 0.0f;
    if (factor == 0.0f || !std::isfinite(unscaled) || std::fabs(unscaled) < minUnscaledSize) {
        edited[axis] = false;
        filling = true;
        refillSizes();
        filling = false;
        return;
    }
    const float f = float(v) / unscaled;
    component(scale, axis) = f;
    const bool uniform = ui->uniformScaleChkBox->isChecked();
    if (uniform)
        scale = irr::core::vector3df(f, f, f);
    scene->scaleSelectedTo(scale);
    // Under uniform scaling, the other two axes changed too, so their boxes are refilled.
    // Otherwise only the typed axis moved and already shows its value.
    if (uniform) {
        filling = true;
        refillSizes();
        filling = false;
    }
    edited[axis] = false;
}
