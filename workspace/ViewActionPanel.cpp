#include "ViewActionPanel.h"

ViewActionPanel::ViewActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , scene(scene)
{
    resize(200, 120);
}

void ViewActionPanel::updatePanel()
{
    (void)scene;
}
