#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QWidget>

class ObjectActionPanel;
class ScaleActionPanel;
class TurnActionPanel;
class ViewActionPanel;
class WorkspaceScene;
class moveActionPanel;

// The 3D build plate in the main window: owns the scene on its native window, forwards
// input and pops up the mode panels. It draws a frame only when the scene reports a
// change, on expose and resize, and while something moves, at most once per display
// refresh; an untouched view draws nothing.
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

    // A frame is asked for and not drawn yet.
    bool framePending() const { return frameTimer.isActive(); }
    // Frames drawn since init.
    quint64 framesDrawn() const { return frameCount; }
    // Shortest time between two frames, from the screen's refresh rate.
    qint64 frameIntervalNs() const { return intervalNs; }

signals:
    void updateIrrlicht();

public slots:
    void autoUpdateIrrlicht();
    // Draws a frame soon, from the event loop; requests before it is drawn share it.
    // The scene asks by itself; others call it for changes the scene cannot see (an
    // Irrlicht node changed directly, a window moved over the view).
    void requestFrame();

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
    QBasicTimer frameTimer;
    QElapsedTimer sinceLastFrame;
    qint64 intervalNs = 1000000000 / 60;
    quint64 frameCount = 0;
    WId deviceWindow = 0;
};
