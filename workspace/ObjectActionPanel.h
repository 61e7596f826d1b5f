#pragma once

#include <QWidget>

class WorkspaceScene;
namespace Ui {
class ObjectActionPanel;
}

// Object mode panel: the selected models' names and their extruder, Left (0) or
// Right (1). Only a user's choice in the combo box assigns an extruder.
class ObjectActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit ObjectActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);
    ~ObjectActionPanel() override;

    // Shows the selection's extruder and names; changes no model.
    void updatePanel();

private slots:
    void on_extrudersCmb_currentIndexChanged(int index);
    void on_extrudersCmb_activated(int index);

private:
    void refreshDisplay();

    Ui::ObjectActionPanel* ui;
    WorkspaceScene* scene;
};
