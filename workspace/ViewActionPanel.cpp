/*
 * Forwards each preset view button to WorkspaceScene::setCameraView as a CameraViewMode value; the
 * panel keeps no state of its own.
 */
#include "ViewActionPanel.h"

#include "ui_ViewActionPanel.h"

#include "CameraViewMode.h"
#include "WorkspaceScene.h"

ViewActionPanel::ViewActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ViewActionPanel)
    , scene(scene)
{
    ui->setupUi(this);
}

ViewActionPanel::~ViewActionPanel()
{
    delete ui;
}

void ViewActionPanel::updatePanel() {}

void ViewActionPanel::showView(int view)
{
    // Without a scene the buttons do nothing.
    if (scene)
        scene->setCameraView(view);
}

void ViewActionPanel::on_homeViewBtn_clicked()
{
    showView(int(CameraViewMode::Home));
}

void ViewActionPanel::on_topViewBtn_clicked()
{
    showView(int(CameraViewMode::Top));
}

void ViewActionPanel::on_fronViewBtn_clicked()
{
    showView(int(CameraViewMode::Front));
}

void ViewActionPanel::on_slideViewBtn_clicked()
{
    showView(int(CameraViewMode::Side));
}
