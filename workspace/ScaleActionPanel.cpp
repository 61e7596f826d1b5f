#include "ScaleActionPanel.h"

ScaleActionPanel::ScaleActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , scene(scene)
{
    resize(200, 120);
}

void ScaleActionPanel::updatePanel()
{
    (void)scene;
}
