#include "TurnActionPanel.h"

TurnActionPanel::TurnActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , scene(scene)
{
    resize(200, 120);
}

void TurnActionPanel::updatePanel()
{
    (void)scene;
}
