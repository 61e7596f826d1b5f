// Export, Setting and Print: the plate handed to the own slicer or to Slic3r.
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "GCodeGeneratorDialog.h"
#include "GenerateGCodeFileDialog.h"
#include "GenerateGCodeFileDialogWithSlice3r.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "PrettyJsonWriter.h"
#include "PrintProgressPanel.h"
#include "PrivateTemp.h"
#include "Slic3rSettings.h"
#include "SlicerProfile.h"
#include "SlicerRegistry.h"
#include "SlicerSlic3r.h"
#include "VornMachine.h"
#include "WorkspaceScene.h"
#include "workspace/qirrlichtwidget.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace {

// The current slicer's name is compared case-insensitively; every other name takes the built-in
// slicer path through runOwnSlicer.
bool slic3rChosen()
{
    return SlicerRegistry::instance()->currentName().toLower() == QLatin1String("slic3r");
}

bool printerReady()
{
    // False when no printer object exists (before startPrinter, or after shutDown resets it) or
    // when its thread is in any state but Ready.
    return machineInstance && machineInstance->thread.state() == Ready;
}

// QCoreApplication::quit() makes every later nested loop return at once with -1.
bool applicationQuitting()
{
    // The zero timer can only end the probe loop with 1 once the loop is running, so a return of
    // -1 means quit had already been requested.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    return probe.exec() == -1;
}

} // namespace

void MainWindow::showWarning(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Close, this);
    // Paths and program output inside are never markup.
    box.setTextFormat(Qt::PlainText);
    // Only the Windows hint is added, which keeps the box from being resized there; the other
    // flags are left as Qt set them.
    box.setWindowFlags(box.windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
}

void MainWindow::warnChangeSlicer()
{
    showWarning(tr("Change Slicer"), tr("Tolvex integrated Slic3r only supports single extruder device, "
                                        "Please use ZaziRizaza for dual extruder device."));
}

bool MainWindow::checkMachineType()
{
    // Callers that pass this check may dereference current() without a null test.
    if (MachineConfigRegistry::instance()->current())
        return true;
    showWarning(tr("Select Type of Device"),
                tr("No machine type is selected. Choose one under Device > Select Type of Device."));
    return false;
}

// Returns a dialog that the caller owns, or null after showing a warning. profilePath is set only
// on success, and emptiness is the failure test, so the caller must pass it in empty.
GCodeGeneratorDialog* MainWindow::prepareOwnSlicerProfile(QString* profilePath)
{
    WorkspaceScene* scene = ui->irrlichtWidget->scene();
    auto* settings = new GCodeGeneratorDialog(scene->extruderUsage(), this);
    QString error;
    // The dialog's settings are saved first. Only then is activeSlicerProfile() written as JSON to
    // a private temp file, so the file carries the settings just saved.
    if (!settings->saveProfile()) {
        error = settings->lastError();
    } else {
        const QString path = privateTempFilePath(QString::fromLatin1(kEffectiveProfileName), &error);
        if (!path.isEmpty() && writePrettyJsonFile(path, activeSlicerProfile(), &error))
            *profilePath = path;
    }
    // error holds the message from whichever step failed: the save, the temp path, or the JSON
    // write.
    if (profilePath->isEmpty()) {
        delete settings;
        showWarning(tr("Slicing"), tr("The slicer profile could not be prepared: %1").arg(error));
        return nullptr;
    }
    return settings;
}

void MainWindow::runOwnSlicer(bool directPrint, bool ready)
{
    WorkspaceScene* scene = ui->irrlichtWidget->scene();
    QString why;
    // All plate models are packed into one bundle path; an empty path means failure, and why
    // explains it.
    const QString bundle = scene->exportBundle(&why);
    if (bundle.isEmpty()) {
        showWarning(tr("Slicing"), tr("The models could not be packed for the slicer: %1").arg(why));
        return;
    }
    QString profilePath;
    // The settings dialog is held only to read the start and end sequences. The unique_ptr deletes
    // it when this method returns, while the run dialog lives on.
    std::unique_ptr<GCodeGeneratorDialog> settings(prepareOwnSlicerProfile(&profilePath));
    if (!settings)
        return;

    // The run dialog is parented to the window and not deleted here, which is how stopAllSlicing
    // finds it later with findChildren.
    auto* run = new GenerateGCodeFileDialog(bundle, this);
    if (directPrint)
        run->setWindowFlags(Qt::FramelessWindowHint);
    run->setProfilePath(profilePath);
    run->setStartGCode(settings->startSequence());
    run->setEndGCode(settings->endSequence());
    if (!directPrint)
        run->setDefaultName(scene->outputBaseName());
    // A direct print is only started after printerReady() succeeded, so connected is true; an
    // export reports the state read by the caller.
    run->setMachineConnected(directPrint ? true : ready);
    // Direct print starts slicing at once in a frameless window with online printing on; an export
    // only shows the dialog and lets the user start it.
    if (directPrint) {
        run->setOnlinePrint(true);
        run->startSlicing();
    } else {
        run->show();
    }
}

void MainWindow::on_actionExport_triggered()
{
    // Export is refused while an external slice for printing is in progress and when the plate is
    // empty.
    if (slicingForPrint || !plateHasModels())
        return;
    if (!checkMachineType())
        return;
    const bool ready = printerReady();
    if (slic3rChosen()) {
        // current() cannot be null here because checkMachineType passed just above.
        if (MachineConfigRegistry::instance()->current()->isDual()) {
            warnChangeSlicer();
            return;
        }
        GenerateGCodeFileDialogWithSlice3r dialog(this, ui->irrlichtWidget->scene(), ready);
        dialog.exec();
        return;
    }
    runOwnSlicer(false, ready);
}

void MainWindow::on_actionExport_2_triggered()
{
    // on_actionExport_2_triggered is a second trigger for the same export and keeps every guard of
    // on_actionExport_triggered.
    on_actionExport_triggered();
}

void MainWindow::on_actionSetting_triggered()
{
    if (slicingForPrint)
        return;
    // The external slicer's settings open without models on the plate; the built-in slicer's
    // settings need them, because they are built from the scene's extruder usage.
    if (slic3rChosen()) {
        if (!checkMachineType())
            return;
        if (MachineConfigRegistry::instance()->current()->isDual()) {
            warnChangeSlicer();
            return;
        }
        Slic3rSettings dialog(this);
        dialog.exec();
        return;
    }
    if (!plateHasModels() || !checkMachineType())
        return;
    GCodeGeneratorDialog dialog(ui->irrlichtWidget->scene()->extruderUsage(), this);
    dialog.exec();
}

void MainWindow::on_actionMake_triggered()
{
    on_actionSetting_triggered();
}

void MainWindow::on_actionPrint_triggered()
{
    // A second Print while an external slice runs is ignored; the actions are also disabled during
    // that run.
    if (slicingForPrint)
        return;
    // Readiness is read once; a job queued while the printer drops out runs later.
    if (!printerReady() || !plateHasModels())
        return;
    if (!checkMachineType())
        return;
    if (!slic3rChosen()) {
        runOwnSlicer(true, true);
        return;
    }
    printWithSlic3r();
}

void MainWindow::stopAllSlicing()
{
    // Every built-in run dialog is stopped. The external slicer is stopped only when a print slice
    // started by printWithSlic3r is in progress.
    for (GenerateGCodeFileDialog* run : findChildren<GenerateGCodeFileDialog*>())
        run->stopSlicing();
    if (slicingForPrint) {
        stopRequested = true;
        if (auto* slic3r = dynamic_cast<SlicerSlic3r*>(SlicerRegistry::instance()->currentSlicer()))
            slic3r->stopSlicing();
    }
}

void MainWindow::printWithSlic3r()
{
    WorkspaceScene* scene = ui->irrlichtWidget->scene();
    QString why;
    // Left-extruder files come first, then right-extruder files; the right side is skipped once
    // the left has failed, so why keeps the first failure.
    QStringList files = scene->leftExtruderStls(&why);
    if (why.isEmpty())
        files += scene->rightExtruderStls(&why);
    if (!why.isEmpty()) {
        showWarning(tr("Print"), tr("The models could not be written for Slic3r: %1\nNothing was sent to the printer.")
                                     .arg(why));
        return;
    }

    // Nothing else may slice or change the slicer until this run has returned.
    const QList<QObject*> locked = {ui->actionExport, ui->actionExport_2, ui->actionSetting, ui->actionMake,
                                    ui->actionPrint, ui->menuSlicer};
    // wasEnabled is indexed like locked, so each item gets back its own earlier state, including
    // items that were already disabled.
    QList<bool> wasEnabled;
    for (QObject* item : locked) {
        // Each locked item is either a QAction or a QMenu; an item that is not an action is
        // treated as a menu.
        auto* action = qobject_cast<QAction*>(item);
        auto* menu = qobject_cast<QMenu*>(item);
        wasEnabled << (action ? action->isEnabled() : menu->isEnabled());
        if (action)
            action->setEnabled(false);
        else
            menu->setEnabled(false);
    }
    // Set before the slice starts, so triggers arriving while it runs return early at their
    // slicingForPrint check.
    slicingForPrint = true;
    stopRequested = false;

    SlicerRegistry* registry = SlicerRegistry::instance();
    auto* slic3r = dynamic_cast<SlicerSlic3r*>(registry->currentSlicer());
    // The progress panel's stop button sets the flag, and also stops the slicer when the current
    // one is of the external type; with any other slicer only the flag is set.
    QMetaObject::Connection abort = connect(printProgressPanel, &PrintProgressPanel::stopSlicing, this, [this, slic3r] {
        stopRequested = true;
        if (slic3r)
            slic3r->stopSlicing();
    });

    emit processOnlinePrint(Slicing);
    // Result handling follows below: an empty path or an empty file counts as failure, and why may
    // carry the slicer's reason.
    const QString x3g = registry->sliceAndConvert(files, this, &why);

    disconnect(abort);
    // A user stop and a quit during the slice both end quietly, after the locks are lifted, with
    // no PrintEnded and no warning.
    const bool stopped = stopRequested || applicationQuitting();
    slicingForPrint = false;
    stopRequested = false;
    for (int i = 0; i < locked.size(); ++i) {
        if (auto* action = qobject_cast<QAction*>(locked.at(i)))
            action->setEnabled(wasEnabled.at(i));
        else
            qobject_cast<QMenu*>(locked.at(i))->setEnabled(wasEnabled.at(i));
    }
    if (stopped)
        return;

    const QFileInfo job(x3g);
    // Example: the slicer returns a path to a 0-byte file with why empty; PrintEnded is emitted
    // and the warning reads "it wrote an empty job".
    if (x3g.isEmpty() || !job.isFile() || job.size() == 0) {
        emit processOnlinePrint(PrintEnded);
        if (why.isEmpty())
            why = tr("it wrote an empty job");
        showWarning(tr("Print"), tr("Slic3r produced no print job: %1\nNothing was sent to the printer.").arg(why));
        return;
    }
    // The job is sent only if the printer object still exists at this point.
    if (machineInstance)
        machineInstance->printFile(x3g);
}
