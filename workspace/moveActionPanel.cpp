/*
 * Keeps three spin boxes in step with the position of the scene's selection and turns edits in
 * them into moves. X is shown negated, so the values the user sees are in the STL file frame. The
 * buttons run a scene action and then read the position back.
 */
#include "moveActionPanel.h"

#include "ui_moveActionPanel.h"

#include "WorkspaceScene.h"

moveActionPanel::moveActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::moveActionPanel)
    , scene(scene)
{
    ui->setupUi(this);
    updatePanel();
}

moveActionPanel::~moveActionPanel()
{
    delete ui;
}

void moveActionPanel::updatePanel()
{
    if (!scene)
        return;
    // guard stays false while the spins are filled, so the valueChanged slots ignore these
    // programmatic changes.
    guard = false;
    const irr::core::vector3df p = scene->selectionPosition();
    ui->XSpin->setValue(-p.X);
    ui->YSpin->setValue(p.Y);
    ui->ZSpin->setValue(p.Z);
    guard = true;
}

void moveActionPanel::moveAxis(int axis, double value)
{
    if (!guard || !scene)
        return;
    irr::core::vector3df p = scene->selectionPosition();
    const float v = float(value);
    if (axis == 0)
        p.X = -v;
    else if (axis == 1)
        p.Y = v;
    else
        p.Z = v;
    // With several models selected, all three spin values are sent, because the scene moves the
    // group by the change since its move reference.
    if (scene->hasMultipleSelection())
        p = irr::core::vector3df(float(-ui->XSpin->value()), float(ui->YSpin->value()),
                                 float(ui->ZSpin->value()));
    scene->moveSelectedTo(p);
}

void moveActionPanel::on_XSpin_valueChanged(double arg1)
{
    moveAxis(0, arg1);
}

void moveActionPanel::on_YSpin_valueChanged(double arg1)
{
    moveAxis(1, arg1);
}

void moveActionPanel::on_ZSpin_valueChanged(double arg1)
{
    moveAxis(2, arg1);
}

void moveActionPanel::on_centerBtn_clicked()
{
    if (!scene)
        return;
    scene->centerSelected();
    updatePanel();
}

void moveActionPanel::on_resetPosBtn_clicked()
{
    if (!scene)
        return;
    scene->resetSelectedPosition();
    updatePanel();
}

void moveActionPanel::on_onPlatFormBtn_clicked()
{
    if (!scene)
        return;
    scene->placeSelectedOnPlatform();
    updatePanel();
}
