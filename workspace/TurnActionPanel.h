#pragma once

#include <QWidget>
#include <irrlicht.h>

class QDoubleSpinBox;
class WorkspaceScene;
namespace Ui {
class TurnActionPanel;
}

// Turn mode panel: the selection's rotation in degrees, ±90° steps, Lay Flat and Reset
// Rotation. Typed angles apply per keystroke.
class TurnActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TurnActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);
    ~TurnActionPanel() override;

    // Shows the selection's rotation.
    void updatePanel();

private slots:
    void on_XPstv90Btn_clicked();
    void on_XNgtv90Btn_clicked();
    void on_XSpin_valueChanged(double arg1);
    void on_YPstv90Btn_clicked();
    void on_YNgtv90Btn_clicked();
    void on_YSpin_valueChanged(double arg1);
    void on_ZPstv90Btn_clicked();
    void on_ZNgtv90Btn_clicked();
    void on_ZSpin_valueChanged(double arg1);
    void on_layFlatBtn_clicked();
    void on_resetRotation_clicked();

private:
    void typeAngle(int axis, double value);
    void step(int axis, float amount);
    QDoubleSpinBox* box(int axis) const;
    irr::core::vector3df boxValues() const;

    Ui::TurnActionPanel* ui;
    WorkspaceScene* scene;
    // False while the panel writes its own boxes.
    bool guard = true;
};
