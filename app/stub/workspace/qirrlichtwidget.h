#pragma once

#include <QWidget>

class WorkspaceScene;

// Stand-in for the 3D view while the workspace is not built: no device, no scene.
// Callers treat the null scene as an empty plate without a machine.
class QIrrlichtWidget : public QWidget {
    Q_OBJECT

public:
    explicit QIrrlichtWidget(QWidget* parent = nullptr);

    void init();
    WorkspaceScene* scene() const { return nullptr; }
};
