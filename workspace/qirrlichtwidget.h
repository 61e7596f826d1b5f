#pragma once

#include <QWidget>

class ObjectActionPanel;
class ScaleActionPanel;
class TurnActionPanel;
class ViewActionPanel;
class WorkspaceScene;
class moveActionPanel;

// The 3D build plate in the main window: owns the scene on its native window, renders
// on every pass of the event loop, forwards input and pops up the mode panels.
class QIrrlichtWidget : public QWidget {
    Q_OBJECT
public:
    explicit QIrrlichtWidget(QWidget* parent = nullptr);
    ~QIrrlichtWidget() override;

    // Creates the scene and its device on the shown widget, then the panels. Once.
    void init();
    WorkspaceScene* scene() const { return workspace; }
    // Pops up the current mode's panel at a global position, or hides it when shown.
    void showModePanel(int x, int y);
    // The panel the last showModePanel chose (tests and the main window).
    QWidget* modePanel() const { return lastPanel; }

signals:
    void updateIrrlicht();

public slots:
    void autoUpdateIrrlicht();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QPaintEngine* paintEngine() const override { return nullptr; }

private:
    bool orbitsWith(Qt::MouseButton button) const;

    WorkspaceScene* workspace = nullptr;
    ViewActionPanel* viewPanel = nullptr;
    moveActionPanel* movePanel = nullptr;
    ScaleActionPanel* scalePanel = nullptr;
    TurnActionPanel* turnPanel = nullptr;
    ObjectActionPanel* objectPanel = nullptr;
    bool moved = false;
    QWidget* lastPanel = nullptr;
};
