// The main window's update check and mesh repair.
#include "MainWindow.h"

#include "FileNameRequest.h"
#include "MeshFixDialog.h"
#include "TolvexUpdate.h"
#include "VersionUpdateDialog.h"
#include "WorkspaceScene.h"
#include "ui_MainWindow.h"
#include "workspace/qirrlichtwidget.h"

#include <QMessageBox>
#include <QSettings>

// Creates the updater, then the dialog, which is given a raw pointer to that updater, so both
// shared pointers must stay alive together; the launch guard and the automatic-result connection
// are set up before any check can start.
void MainWindow::setUpUpdateCheck()
{
    updater = std::make_shared<TolvexUpdate>();
    // Quitting for the installer would stop the printer thread mid-job.
    updater->setLaunchGuard([this] {
        // While printIsRunning() is true the guard returns a non-empty explanation; otherwise it
        // returns an empty string.
        return printIsRunning() ? tr("A print is running. Update Tolvex after the print has finished.")
                                : QString();
    });
    versionDialog = std::make_shared<VersionUpdateDialog>(this, updater.get());
    // This handle is the one that on_actionCheck_new_version_triggered cuts. Once a manual check
    // has run, automatic results no longer reach displayNewVersionInfo.
    newVersionConnection = connect(versionDialog.get(), &VersionUpdateDialog::newVersionFound, this,
                                   &MainWindow::displayNewVersionInfo);

    // A missing key reads as 0, so no check starts at launch unless the stored value is exactly 2.
    if (QSettings().value("autoCheckUpate", 0).toInt() == 2)
        versionDialog->checkNow();
}

void MainWindow::on_actionCheck_new_version_triggered()
{
    // A null dialog means setUpUpdateCheck has not run. A visible one is already inside exec(),
    // and a second modal loop must not start.
    if (!versionDialog || versionDialog->isVisible())
        return;
    // A manual check shows its own result; the automatic one's signal is no longer needed.
    disconnect(newVersionConnection);
    versionDialog->checkNow();
    // Qt hides a widget when its flags change, so the buttons are removed before exec() shows the
    // dialog, not after.
    versionDialog->setWindowFlags(versionDialog->windowFlags()
                                  & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    versionDialog->exec();
}

void MainWindow::displayNewVersionInfo()
{
    // An automatic result that arrives while the user already has the dialog open is dropped.
    if (!versionDialog || versionDialog->isVisible())
        return;
    versionDialog->setWindowFlags(versionDialog->windowFlags()
                                  & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    versionDialog->exec();
}

void MainWindow::on_actionMesh_fix_triggered()
{
    WorkspaceScene* scene = ui->irrlichtWidget->scene();
    // Only exactly one selected mesh passes; zero or several get the same warning.
    if (!scene || scene->selectedCount() != 1) {
        QMessageBox::warning(this, tr("Save fixed file"), tr("Please select one mesh to be fixed"));
        return;
    }
    // The target is asked for first, so a cancel here writes no temporary STL.
    const QString output = askSaveFileName(this, tr("Save fixed file"), ".", tr("Mesh Files(*.stl)"));
    if (output.isEmpty())
        return;
    QString why;
    // The selected mesh is written to a temporary STL, which becomes the repair program's input;
    // on failure, why holds the reason.
    const QString input = scene->selectedTempStl(&why);
    if (input.isEmpty() && !why.isEmpty()) {
        QMessageBox::warning(this, tr("Save fixed file"), tr("The model could not be written for the repair: %1").arg(why));
        return;
    }

    MeshFixDialog dialog(this);
    dialog.setInputPath(input);
    dialog.setOutputPath(output);
    // The dialog writes this only when OK is pressed, so Cancel, Escape or closing the window
    // leave it false and the plate unchanged.
    bool load = false;
    dialog.setAutoLoadResult(&load);
    dialog.exec();
    if (!load)
        return;
    // The repaired model comes in unselected, so only the original goes.
    if (scene->loadModel(output))
        scene->deleteSelected();
    else
        QMessageBox::warning(this, tr("Open Mesh file"), tr("Could not read a mesh from %1.").arg(output));
}
