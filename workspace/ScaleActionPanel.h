#pragma once

#include <QWidget>

class QDoubleSpinBox;
class WorkspaceScene;
namespace Ui {
class ScaleActionPanel;
}

// Scale mode panel: the selection's size in mm, Uniform Scaling, Maximum Size and
// Reset Scale. A typed size applies when editing finishes.
class ScaleActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit ScaleActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);
    ~ScaleActionPanel() override;

    // Sets the uniform box for the selection and shows its size.
    void updatePanel();

private slots:
    void on_XSpin_valueChanged(double arg1);
    void on_YSpin_valueChanged(double arg1);
    void on_ZSpin_valueChanged(double arg1);
    void on_resetBtn_clicked();
    void on_maxSizeBtn_clicked();
    void on_XSpin_editingFinished();
    void on_YSpin_editingFinished();
    void on_ZSpin_editingFinished();

private:
    void refillSizes();
    void applySize(int axis);
    QDoubleSpinBox* box(int axis) const;

    Ui::ScaleActionPanel* ui;
    WorkspaceScene* scene;
    bool filling = false;
    bool edited[3] = {false, false, false};
};
