/*
 * Turns the selection through WorkspaceScene. Typed angles go through typeAngle and the ±90
 * buttons through step; Lay Flat and Reset go straight to the scene, and updatePanel then reads
 * the result back. With one model selected, the rotation sent is the model's own rotation with one
 * axis replaced or stepped; with several, the three boxes' values are sent instead. The guard flag
 * keeps the panel's own setValue calls from re-entering typeAngle.
 */
#include "TurnActionPanel.h"

#include "ui_TurnActionPanel.h"

#include "WorkspaceScene.h"

namespace {

float& component(irr::core::vector3df& v, int axis)
{
    // Any axis other than 0 or 1 is taken as Z.
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

bool inRange(double angle)
{
    // Both ends are included, so ±360 is accepted and 361 is not.
    return angle >= -360.0 && angle <= 360.0;
}

} // namespace

TurnActionPanel::TurnActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TurnActionPanel)
    , scene(scene)
{
    ui->setupUi(this);
    updatePanel();
}

TurnActionPanel::~TurnActionPanel()
{
    delete ui;
}

QDoubleSpinBox* TurnActionPanel::box(int axis) const
{
    return axis == 0 ? ui->XSpin : (axis == 1 ? ui->YSpin : ui->ZSpin);
}

irr::core::vector3df TurnActionPanel::boxValues() const
{
    return irr::core::vector3df(float(ui->XSpin->value()), float(ui->YSpin->value()), float(ui->ZSpin->value()));
}

void TurnActionPanel::updatePanel()
{
    if (!scene)
        return;
    // Each setValue below emits valueChanged; with guard false, typeAngle returns without turning
    // anything.
    guard = false;
    const irr::core::vector3df r = scene->selectionRotation();
    ui->XSpin->setValue(double(r.X));
    ui->YSpin->setValue(double(r.Y));
    ui->ZSpin->setValue(double(r.Z));
    guard = true;
}

void TurnActionPanel::typeAngle(int axis, double value)
{
    if (!scene || !guard)
        return;
    irr::core::vector3df r = scene->selectionRotation();
    // The edited axis replaces the current value; for example, rotation (0, 90, 0) with Y typed as
    // 45 gives (0, 45, 0).
    component(r, axis) = float(value);
    if (!inRange(double(component(r, axis))))
        return;
    // With several selected, selectionRotation gives zeros, so the boxes' own values are sent.
    if (scene->hasMultipleSelection())
        r = boxValues();
    scene->rotateSelectedTo(r);
}

void TurnActionPanel::step(int axis, float amount)
{
    if (!scene)
        return;
    irr::core::vector3df r = scene->selectionRotation();
    component(r, axis) += amount;
    if (!inRange(double(component(r, axis))))
        return;
    // The box is stepped and checked separately, because with several selected it need not match
    // the rotation, which is zeros.
    const double b = box(axis)->value() + double(amount);
    if (!inRange(b))
        return;
    // Without the guard, this setValue would call typeAngle and rotate a second time.
    guard = false;
    box(axis)->setValue(b);
    guard = true;
    const bool several = scene->hasMultipleSelection();
    if (several)
        r = boxValues();
    scene->rotateSelectedTo(r);
    // One model turns by the named step on every axis; the boxes then show its values.
    if (!several && axis == 2)
        updatePanel();
}

void TurnActionPanel::on_XPstv90Btn_clicked()
{
    step(0, 90.0f);
}

void TurnActionPanel::on_XNgtv90Btn_clicked()
{
    step(0, -90.0f);
}

void TurnActionPanel::on_XSpin_valueChanged(double arg1)
{
    typeAngle(0, arg1);
}

void TurnActionPanel::on_YPstv90Btn_clicked()
{
    step(1, 90.0f);
}

void TurnActionPanel::on_YNgtv90Btn_clicked()
{
    step(1, -90.0f);
}

void TurnActionPanel::on_YSpin_valueChanged(double arg1)
{
    typeAngle(1, arg1);
}

void TurnActionPanel::on_ZPstv90Btn_clicked()
{
    step(2, 90.0f);
}

void TurnActionPanel::on_ZNgtv90Btn_clicked()
{
    step(2, -90.0f);
}

void TurnActionPanel::on_ZSpin_valueChanged(double arg1)
{
    typeAngle(2, arg1);
}

void TurnActionPanel::on_layFlatBtn_clicked()
{
    if (!scene)
        return;
    scene->layFlatSelected();
    updatePanel();
}

void TurnActionPanel::on_resetRotation_clicked()
{
    if (!scene)
        return;
    scene->resetSelectedRotation();
    updatePanel();
}
