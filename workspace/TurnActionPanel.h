#pragma once

#include <QWidget>

class WorkspaceScene;

// Mode panel shown by the 3D view at the pointer. Placeholder until its controls exist.
class TurnActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TurnActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);

    // Shows the scene's current values.
    void updatePanel();

private:
    WorkspaceScene* scene;
};
