#pragma once

#include <QWidget>

class WorkspaceScene;

// Mode panel shown by the 3D view at the pointer. Placeholder until its controls exist.
class ScaleActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit ScaleActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);

    // Shows the scene's current values.
    void updatePanel();

private:
    WorkspaceScene* scene;
};
