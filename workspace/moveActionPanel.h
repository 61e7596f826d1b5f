#pragma once

#include <QWidget>

class WorkspaceScene;
namespace Ui {
class moveActionPanel;
}

// Move mode panel: the selection's position in mm (X shown negated back to the file's
// frame), On Platform, Center and Reset position. Edits apply per keystroke.
class moveActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit moveActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);
    ~moveActionPanel() override;

    // Shows the selection's position.
    void updatePanel();

private slots:
    void on_centerBtn_clicked();
    void on_resetPosBtn_clicked();
    void on_XSpin_valueChanged(double arg1);
    void on_YSpin_valueChanged(double arg1);
    void on_ZSpin_valueChanged(double arg1);
    void on_onPlatFormBtn_clicked();

private:
    void moveAxis(int axis, double value);

    Ui::moveActionPanel* ui;
    WorkspaceScene* scene;
    // False while the panel writes its own boxes.
    bool guard = true;
};
