#include "ObjectActionPanel.h"

ObjectActionPanel::ObjectActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , scene(scene)
{
    resize(200, 120);
}

void ObjectActionPanel::updatePanel()
{
    (void)scene;
}
