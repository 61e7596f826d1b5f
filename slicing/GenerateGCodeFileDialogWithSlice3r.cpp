/*
 * Writes the plate's models to a temporary STL and starts a Slic3r conversion with the user's ini,
 * taking its output and percentage through the progress callback. Each setup step that fails
 * writes a message into the output view and returns, which leaves the three buttons disabled. When
 * progress reaches 100 after a successful run, the print time is estimated once and Print, Preview
 * and Export are enabled. Export copies the G-code or converts it to x3g, Preview starts a viewer
 * program on the G-code, and Print converts to x3g for machineInstance. done stops the children
 * but keeps their objects for the destructor, which disconnects them and deletes the STL.
 */
#include "GenerateGCodeFileDialogWithSlice3r.h"

#include "AtomicFileWriter.h"
#include "ExportFailure.h"
#include "Folders.h"
#include "GCodePrintTimeEstimater.h"
#include "NumberFormat.h"
#include "PrivateTemp.h"
#include "ProgramRunner.h"
#include "Slice3rConfig.h"
#include "Slice3rGCodeConvert.h"
#include "VornMachine.h"
#include "WorkspaceScene.h"
#include "ui_GenerateGCodeFileDialogWithSlice3r.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

GenerateGCodeFileDialogWithSlice3r::GenerateGCodeFileDialogWithSlice3r(QWidget* parent, WorkspaceScene* plate,
                                                                       bool connected)
    : QDialog(parent)
    , form(new Ui::GenerateGCodeFileDialogWithSlice3r)
    , scene(plate)
    , machineConnected(connected)
{
    form->setupUi(this);
    // Print is only offered when a machine was connected at construction.
    form->printBtn->setVisible(machineConnected);
    // The buttons stay disabled until progress reports a successful run.
    setButtonsEnabled(false);

    QString problem;
    stlPath = createPrivateTempFile(QStringLiteral("TolvexModels_%d.stl"), &problem);
    if (!stlPath.isEmpty()) {
        QString why;
        // A missing scene, or a save that fails without a reason, counts as an empty plate.
        if (!scene || !scene->saveAllAsStl(stlPath, &why))
            problem = why.isEmpty() ? tr("the plate holds no models")
                                    : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(stlPath), why);
    }
    if (!problem.isEmpty()) {
        form->SliceOutput->append(tr("The plate could not be written as an STL file: %1").arg(problem));
        return;
    }
    // problem is reused as the error output of each later step.
    const QString iniPath = Slice3rConfigRegistry::instance()->currentUserIniPath(&problem);
    if (iniPath.isEmpty()) {
        form->SliceOutput->append(tr("Slicing failed: %1").arg(problem));
        return;
    }
    const QString gcode = createPrivateTempFile(QStringLiteral("TolvexModels_%d.gcode"), &problem);
    if (gcode.isEmpty()) {
        form->SliceOutput->append(
            tr("Slicing failed: %1").arg(tr("The temporary G-code file could not be created: %1").arg(problem)));
        return;
    }
    // gcodePath is set only after every step has worked, so Preview does nothing when setup
    // failed.
    gcodePath = gcode;
    const QStringList arguments{stlPath, QStringLiteral("--print-center"), QStringLiteral("0,0"),
                                QStringLiteral("--load"), iniPath, QStringLiteral("--output"), gcodePath};
    runConverter = std::make_shared<Slice3rGCodeConvert>();
    // The converter reports back to this dialog through progress.
    runConverter->convert(arguments, this);
}

GenerateGCodeFileDialogWithSlice3r::~GenerateGCodeFileDialogWithSlice3r()
{
    endChildren();
    delete form;
    if (!stlPath.isEmpty())
        QFile::remove(stlPath);
}

void GenerateGCodeFileDialogWithSlice3r::endChildren()
{
    // The preview is killed and given up to 3000 ms to finish, so it never outlives the dialog.
    if (previewProcess) {
        previewProcess->disconnect(this);
        if (previewProcess->state() != QProcess::NotRunning) {
            previewProcess->kill();
            previewProcess->waitForFinished(3000);
        }
    }
    if (runConverter) {
        runConverter->disconnect(this);
        // Disconnecting before reset stops any late signal from reaching a dialog that is being
        // destroyed.
        runConverter.reset();
    }
}

void GenerateGCodeFileDialogWithSlice3r::done(int result)
{
    // Closing ends Slic3r and the preview; the results stay readable until destruction.
    if (runConverter && !runConverter->hasEnded())
        runConverter->stop();
    if (previewProcess && previewProcess->state() != QProcess::NotRunning) {
        previewProcess->kill();
        previewProcess->waitForFinished(3000);
    }
    QDialog::done(result);
}

void GenerateGCodeFileDialogWithSlice3r::setButtonsEnabled(bool on)
{
    form->printBtn->setEnabled(on);
    form->preview->setEnabled(on);
    form->exportBtn->setEnabled(on);
}

void GenerateGCodeFileDialogWithSlice3r::progress(double percent, QStringList messages)
{
    for (const QString& message : messages)
        form->SliceOutput->append(message.endsWith(QLatin1Char('\n')) ? message.chopped(1) : message);
    form->progressBar->setValue(int(percent));
    // Anything above 99.999 counts as finished: 99.9 only moves the bar, while 100 goes on to
    // judge the run.
    if (percent <= 99.999)
        return;
    // A run that has not ended yet disables the buttons without a message; the failure text is
    // shown once.
    const bool succeeded = runConverter && runConverter->hasEnded() && runConverter->succeeded();
    if (!succeeded) {
        if (!failureShown && runConverter && runConverter->hasEnded()) {
            form->SliceOutput->append(tr("Slicing failed: %1").arg(runConverter->errorText()));
            failureShown = true;
        }
        setButtonsEnabled(false);
        return;
    }
    // The estimate is made once, since progress can be called again at 100.
    if (!estimated) {
        GCodePrintTimeEstimater estimater(gcodePath);
        const double minutes = estimater.estimate2D();
        if (estimater.readFailed())
            form->SliceOutput->append(tr("Print time: no estimate could be made"));
        else
            form->SliceOutput->append(tr("Print time: ") + formatShown(minutes, 'g', 6) + tr(" min"));
        estimated = true;
    }
    setButtonsEnabled(true);
}

void GenerateGCodeFileDialogWithSlice3r::warn(const QString& title, const QString& text)
{
    // Kept so lastWarning can return the text of the last box.
    warningText = text;
    QMessageBox::warning(this, title, text);
}

bool GenerateGCodeFileDialogWithSlice3r::exportTo(const QString& path)
{
    QString error;
    // The test is on the end of the name in any case, so both "a.x3g" and "a.X3G" go through the
    // converter, which returns "" on failure.
    if (path.endsWith(QLatin1String("x3g"), Qt::CaseInsensitive)) {
        if (x3gConverter.convert(QStringList{gcodePath, path}, nullptr).isEmpty())
            error = x3gConverter.lastError();
    } else {
        copyFileAtomically(gcodePath, path, &error);
    }
    if (error.isEmpty())
        return true;
    warn(tr("Export file"), exportFailureText(path, error));
    return false;
}

void GenerateGCodeFileDialogWithSlice3r::on_exportBtn_clicked()
{
    const QString baseName = scene ? scene->outputBaseName() : QString();
    // Disabled while the file dialog is open, so the export cannot be started a second time.
    form->exportBtn->setEnabled(false);
    QFileDialog dialog(this, tr("Export file"), QStringLiteral("."), tr("X3g Files(*.x3g);;GCode Files(*.gcode)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(baseName + QStringLiteral(".x3g"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        exportTo(dialog.selectedFiles().first());
    form->exportBtn->setEnabled(true);
}

void GenerateGCodeFileDialogWithSlice3r::on_preview_clicked()
{
    if (gcodePath.isEmpty())
        return;
    if (!previewProcess)
        previewProcess = std::make_shared<QProcess>();
    // Only one preview runs at a time; further clicks are ignored while it runs.
    if (previewProcess->state() != QProcess::NotRunning)
        return;
    const QString program = locateProgram(appDirPath(), QStringLiteral("Kestrum"));
    // When the viewer is not found, the plain path in the application folder is still tried.
    previewProcess->start(program.isEmpty() ? appDirPath() + QStringLiteral("Kestrum") : program,
                          QStringList{gcodePath});
}

void GenerateGCodeFileDialogWithSlice3r::on_printBtn_clicked()
{
    if (!machineConnected)
        return;
    if (!machineInstance) {
        warn(tr("Print"), tr("No printer is connected."));
        return;
    }
    QString why;
    const QString x3gPath = createPrivateTempFile(QStringLiteral("models_%d.x3g"), &why);
    // result is the converted file's path, or "" when the temporary file or the conversion failed.
    const QString result =
        x3gPath.isEmpty() ? QString() : x3gConverter.convert(QStringList{gcodePath, x3gPath}, nullptr);
    if (result.isEmpty()) {
        if (!x3gPath.isEmpty()) {
            QFile::remove(x3gPath);
            // The converter's error replaces why only when the temporary file was made; otherwise
            // why already holds the creation error.
            why = x3gConverter.lastError();
        }
        warn(tr("Print"), tr("The job could not be prepared for printing: %1").arg(why));
        return;
    }
    machineInstance->printFile(result);
    close();
}
