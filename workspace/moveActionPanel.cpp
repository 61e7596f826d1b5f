#include "moveActionPanel.h"

moveActionPanel::moveActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , scene(scene)
{
    resize(200, 120);
}

void moveActionPanel::updatePanel()
{
    (void)scene;
}
