#pragma once

#include <QWidget>

class WorkspaceScene;
namespace Ui {
class ViewActionPanel;
}

// View mode panel: the four preset camera views.
class ViewActionPanel : public QWidget {
    Q_OBJECT
public:
    explicit ViewActionPanel(WorkspaceScene* scene, QWidget* parent = nullptr);
    ~ViewActionPanel() override;

    // Nothing to show; kept so every panel answers the same call.
    void updatePanel();

private slots:
    void on_homeViewBtn_clicked();
    void on_topViewBtn_clicked();
    void on_fronViewBtn_clicked();
    void on_slideViewBtn_clicked();

private:
    void showView(int view);

    Ui::ViewActionPanel* ui;
    WorkspaceScene* scene;
};
