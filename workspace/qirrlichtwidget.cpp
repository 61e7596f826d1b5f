/*
 * Hosts the 3D scene on this widget's native window, draws frames only on request, and forwards
 * input to the scene. init creates the scene and the mode panels, then hooks scene changes to
 * requestFrame. requestFrame starts a single precise timer whose delay keeps frames at least one
 * refresh period apart. The timer's updateIrrlicht signal reaches autoUpdateIrrlicht, which
 * renders and asks again while the scene wants more frames. Every handler does nothing until init
 * has created the scene.
 */
#include "qirrlichtwidget.h"

#include "ObjectActionPanel.h"
#include "ScaleActionPanel.h"
#include "TurnActionPanel.h"
#include "ViewActionPanel.h"
#include "WorkspaceScene.h"
#include "moveActionPanel.h"

#include <tolvex_config.h>

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The display's refresh period; 60 Hz when the screen reports none or a strange one.
qint64 refreshIntervalNs()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The negated range test also rejects NaN. Example: 144 Hz gives 1e9 / 144 = 6944444 ns, while
    // 0 or 1000 Hz falls back to 60 Hz, giving 16666666 ns.
    qreal rate = screen ? screen->refreshRate() : 0;
    if (!(rate >= 20 && rate <= 500))
        rate = 60;
    return qint64(1e9 / rate);
}

} // namespace

QIrrlichtWidget::QIrrlichtWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, SIGNAL(updateIrrlicht()), this, SLOT(autoUpdateIrrlicht()));
}

QIrrlichtWidget::~QIrrlichtWidget()
{
    delete workspace;
    workspace = nullptr;
    delete viewPanel;
    delete movePanel;
    delete scalePanel;
    delete turnPanel;
    delete objectPanel;
}

void QIrrlichtWidget::init()
{
    // A second call returns here, so the scene, device and panels are made once.
    if (workspace)
        return;
    // Native painting: Qt must not paint over what OpenGL draws.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    // autoUpdateIrrlicht compares this id with the current native id, so it skips drawing once Qt
    // replaces or destroys the window.
    deviceWindow = winId();
    workspace = new WorkspaceScene(static_cast<unsigned long>(deviceWindow));
    workspace->createDevice(width(), height());
    workspace->resize(0, 0, width(), height());
    viewPanel = new ViewActionPanel(workspace, this);
    movePanel = new moveActionPanel(workspace, this);
    scalePanel = new ScaleActionPanel(workspace, this);
    turnPanel = new TurnActionPanel(workspace, this);
    objectPanel = new ObjectActionPanel(workspace, this);
    // The panels start hidden, because showModePanel shows a panel only when it is hidden and
    // hides it otherwise.
    for (QWidget* panel : {static_cast<QWidget*>(viewPanel), static_cast<QWidget*>(movePanel),
                           static_cast<QWidget*>(scalePanel), static_cast<QWidget*>(turnPanel),
                           static_cast<QWidget*>(objectPanel)})
        panel->hide();
    moved = false;
    intervalNs = refreshIntervalNs();
    // Each scene change goes through requestFrame, so several changes before the timer fires are
    // drawn in one frame.
    workspace->setChangeHook([this] { requestFrame(); });
    requestFrame();
}

void QIrrlichtWidget::requestFrame()
{
    // An active timer means a frame is already pending, and this request shares it.
    if (!workspace || frameTimer.isActive())
        return;
    qint64 waitNs = 0;
    // The wait is the rest of the interval since the last frame, rounded up to whole milliseconds.
    // Example: with a 16666666 ns interval and 10 ms elapsed, 6666666 ns becomes 7 ms. Before the
    // first frame the wait is 0.
    if (sinceLastFrame.isValid())
        waitNs = std::max<qint64>(0, intervalNs - sinceLastFrame.nsecsElapsed());
    frameTimer.start(int((waitNs + 999999) / 1000000), Qt::PreciseTimer, this);
}

void QIrrlichtWidget::autoUpdateIrrlicht()
{
    if (!workspace)
        return;
    // A frame drawn from paintEvent cancels any pending timer, so the next requestFrame can start
    // it again.
    frameTimer.stop();
    // The device draws into the native window it was made on. Hidden there is nothing to
    // see (showing exposes and draws again); a window Qt has destroyed, as on a close
    // while the program starts, must not be drawn into at all.
    if (!isVisible() || internalWinId() != deviceWindow)
        return;
    // This frame shows every change asked for so far.
    sinceLastFrame.start();
    workspace->render();
    ++frameCount;
#if TOLVEX_TEST_HOOKS
    // Lets a benchmark count frames from outside; an idle view writes nothing.
    if (frameCount % 10 == 0)
        qDebug().noquote() << QStringLiteral("3D view frame %1 at %2 ms")
                                  .arg(frameCount)
                                  .arg(QDateTime::currentMSecsSinceEpoch());
#endif
    // While the scene is still changing, the next frame is paced through requestFrame rather than
    // drawn at once.
    if (workspace->wantsAnotherFrame())
        requestFrame();
}

void QIrrlichtWidget::timerEvent(QTimerEvent* event)
{
    // Only the frame timer is handled here; any other timer goes to QWidget.
    if (event->timerId() != frameTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // QBasicTimer repeats until stopped, so it is stopped to act as a one-shot.
    frameTimer.stop();
    if (workspace)
        emit updateIrrlicht();
    event->accept();
}

void QIrrlichtWidget::paintEvent(QPaintEvent*)
{
    if (workspace)
        emit updateIrrlicht();
}

bool QIrrlichtWidget::orbitsWith(Qt::MouseButton button) const
{
    // The right button orbits in every mode, and the left button orbits only in View mode.
    return (workspace->mode() == WorkspaceMode::View && button == Qt::LeftButton) || button == Qt::RightButton;
}

void QIrrlichtWidget::mousePressEvent(QMouseEvent* event)
{
    if (!workspace)
        return;
    qDebug() << "mousePressEvent: " << event->x() << event->y();
    workspace->mouseEvent(event, true);
    // Mouse tracking sets moved on any motion, so it is cleared at each press. The release then
    // tells a click from a drag.
    moved = false;
    if (orbitsWith(event->button()))
        workspace->postCameraButtonEvent(true);
    event->ignore();
}

void QIrrlichtWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!workspace)
        return;
    qDebug() << "mouseReleaseEvent: " << event->x() << event->y();
    workspace->mouseEvent(event, false);
    // Only a right click without movement opens the panel, so dragging to orbit does not open it.
    if (event->button() == Qt::RightButton && !moved)
        showModePanel(event->globalX(), event->globalY());
    moved = false;
    if (orbitsWith(event->button()))
        workspace->postCameraButtonEvent(false);
    event->ignore();
}

void QIrrlichtWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!workspace)
        return;
    moved = true;
    workspace->mouseMoveEvent(event);
}

void QIrrlichtWidget::wheelEvent(QWheelEvent* event)
{
    if (!workspace)
        return;
    qDebug() << "wheelEvent: " << event->angleDelta().x() << event->angleDelta().y();
    workspace->wheelEvent(event);
    event->ignore();
}

void QIrrlichtWidget::keyPressEvent(QKeyEvent* event)
{
    if (!workspace)
        return;
    workspace->keyEvent(event, true);
    event->ignore();
}

void QIrrlichtWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (!workspace)
        return;
    workspace->keyEvent(event, false);
    event->ignore();
}

void QIrrlichtWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scene's viewport follows the widget's size.
    if (workspace)
        workspace->resize(0, 0, width(), height());
}

void QIrrlichtWidget::showModePanel(int x, int y)
{
    if (!workspace)
        return;
    QWidget* panel = nullptr;
    switch (workspace->mode()) {
    case WorkspaceMode::Scale:
        if (!scalePanel)
            scalePanel = new ScaleActionPanel(workspace, this);
        // With several objects selected, the reference is reset before the panel reads its values.
        if (workspace->hasMultipleSelection())
            workspace->resetScaleReference();
        scalePanel->updatePanel();
        panel = scalePanel;
        break;
    case WorkspaceMode::View:
        if (!viewPanel)
            viewPanel = new ViewActionPanel(workspace, this);
        panel = viewPanel;
        break;
    case WorkspaceMode::Move:
        if (!movePanel)
            movePanel = new moveActionPanel(workspace, this);
        if (workspace->hasMultipleSelection())
            workspace->resetMoveReference();
        movePanel->updatePanel();
        panel = movePanel;
        break;
    case WorkspaceMode::Turn:
        if (!turnPanel)
            turnPanel = new TurnActionPanel(workspace, this);
        if (workspace->hasMultipleSelection())
            workspace->resetRotateReference();
        turnPanel->updatePanel();
        panel = turnPanel;
        break;
    case WorkspaceMode::Object:
        if (!objectPanel)
            objectPanel = new ObjectActionPanel(workspace, this);
        objectPanel->updatePanel();
        panel = objectPanel;
        break;
    default:
        // Modes without a panel leave lastPanel unchanged.
        return;
    }
    lastPanel = panel;
    // As a Qt::Popup, the panel closes when the user clicks outside it.
    panel->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(100, 100, 100, 255));
    panel->setPalette(palette);
    panel->setWindowOpacity(0.9);
    // The panel opens at the click's global position, and a second right click while it is shown
    // hides it.
    if (panel->isHidden()) {
        panel->setGeometry(x, y, panel->width(), panel->height());
        panel->show();
    } else {
        panel->hide();
    }
}
