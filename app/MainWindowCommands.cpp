// The main window's model, view and mode commands and the About box.
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "AboutDialog.h"
#include "CameraViewMode.h"
#include "FileNameRequest.h"
#include "Folders.h"
#include "SettingsStore.h"
#include "WorkspaceMode.h"
#include "WorkspaceScene.h"
#include "workspace/qirrlichtwidget.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

WorkspaceScene* sceneOf(Ui::MainWindow* ui)
{
    // Null when ui is already gone or the widget has no scene yet; every command below then does
    // nothing.
    return ui ? ui->irrlichtWidget->scene() : nullptr;
}

} // namespace

void MainWindow::loadMeshFile(const QString& path)
{
    // With no scene, the same warning is shown as for a file that could not be read.
    WorkspaceScene* scene = sceneOf(ui);
    // Only files that loaded go to the Recent list; a failed one leaves it as it was.
    if (scene && scene->loadModel(path))
        addRecentFile(path);
    else
        QMessageBox::warning(this, tr("Open Mesh file"), tr("Could not read a mesh from %1.").arg(path));
}

void MainWindow::addMeshFromDialog()
{
    QSettings settings;
    QString folder = settings.value("lastOpenDir").toString();
    // The folder of the last mesh picked, else the working directory.
    if (folder.isEmpty())
        folder = ".";
    const QString path = askOpenFileName(this, tr("Open Mesh file"), folder, tr("Mesh Files(*.stl)"));
    if (path.isEmpty())
        return;
    // The part before the last "/": "/m/a/b.stl" stores "/m/a". It is stored before loading, so a
    // file that fails to load still moves the start folder.
    settings.setValue("lastOpenDir", path.left(path.lastIndexOf('/')));
    SettingsStore::sync(settings);
    loadMeshFile(path);
}

void MainWindow::on_actionAdd_triggered()
{
    addMeshFromDialog();
}

void MainWindow::on_actionAdd_2_triggered()
{
    addMeshFromDialog();
}

void MainWindow::on_actionOpen_triggered()
{
    // The plate is cleared before the dialog opens, so cancelling the dialog leaves an empty
    // plate.
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->clear();
    addMeshFromDialog();
}

void MainWindow::on_actionNew_triggered()
{
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->clear();
}

void MainWindow::OpenExample(QAction* action)
{
    if (!action)
        return;
    // The entry text is a bare file name, so examplesDirPath must end with a separator.
    loadMeshFile(examplesDirPath() + action->text());
}

void MainWindow::OpenRecent(QAction* action)
{
    if (!action)
        return;
    // The full path set by updateRecentFileActions; an entry without one does nothing.
    const QString path = action->data().toString();
    if (path.isEmpty())
        return;
    loadMeshFile(path);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = stlPathFromMimeData(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Made absolute, so the Recent list stores an absolute path.
    loadMeshFile(QFileInfo(path).absoluteFilePath());
}

void MainWindow::on_actionSave_triggered()
{
    WorkspaceScene* scene = sceneOf(ui);
    if (!scene)
        return;
    // Starts in the working directory, not in the last open folder. Only the selected models are
    // written.
    const QString path = askSaveFileName(this, tr("Save Mesh file"), ".", tr("Mesh Files(*.stl)"));
    if (path.isEmpty())
        return;
    QString error;
    // The scene's error text is added to the message when there is one.
    if (!scene->saveSelectionAsStl(path, &error))
        QMessageBox::warning(this, tr("Save Mesh file"),
                             error.isEmpty() ? tr("Could not save the models to %1.").arg(path)
                                             : tr("Could not save the models to %1: %2").arg(path, error));
}

void MainWindow::on_actionDuplicate_triggered()
{
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->duplicateSelected();
}

void MainWindow::on_actionDelete_triggered()
{
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->deleteSelected();
}

void MainWindow::on_actionSelect_All_triggered()
{
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->selectAll();
}

void MainWindow::on_actionDeselect_All_triggered()
{
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->deselectAll();
}

void MainWindow::showCameraView(int view)
{
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->setCameraView(view);
}

void MainWindow::on_actionHome_View_triggered()
{
    showCameraView(int(CameraViewMode::Home));
}

void MainWindow::on_actionTop_View_triggered()
{
    showCameraView(int(CameraViewMode::Top));
}

void MainWindow::on_actionSlide_View_triggered()
{
    showCameraView(int(CameraViewMode::Side));
}

void MainWindow::on_actionFront_View_triggered()
{
    showCameraView(int(CameraViewMode::Front));
}

void MainWindow::switchMode(int mode, int toolBarIndex)
{
    // The check mark is set even when the mode does not change, so clicking the active mode's
    // checkable button leaves it checked instead of toggled off.
    checkModeAction(toolBarIndex);
    if (currentMode == mode)
        return;
    currentMode = mode;
    if (WorkspaceScene* scene = sceneOf(ui))
        scene->setMode(WorkspaceMode(mode));
}

void MainWindow::on_actionView_triggered()
{
    // These indices count the bar's actions, separators included, and must follow their order in
    // the form.
    switchMode(int(WorkspaceMode::View), 4);
}

void MainWindow::on_actionMove_triggered()
{
    switchMode(int(WorkspaceMode::Move), 5);
}

void MainWindow::on_actionScale_triggered()
{
    switchMode(int(WorkspaceMode::Scale), 6);
}

void MainWindow::on_actionTurn_triggered()
{
    switchMode(int(WorkspaceMode::Turn), 7);
}

void MainWindow::on_actionObject_triggered()
{
    switchMode(int(WorkspaceMode::Object), 8);
}

void MainWindow::on_actionAbout_triggered()
{
    // Created once as a child of the window; later calls show the same dialog again.
    if (!aboutDialog) {
        aboutDialog = new AboutDialog(this);
        aboutDialog->setDeveloperInfo(tr("Tolvex® beta version, developed by the harlund software team."));
        aboutDialog->setVersionInfo(tr("Version ") + QCoreApplication::applicationVersion());
        aboutDialog->setRightInfo(tr("Copyright © harlund. All rights reserved."));
    }
    aboutDialog->show();
}
