/*
 * Shows the result of an own-slicer run and turns its G-code into output. The constructor shows
 * the active profile's resolution, raft and support, so that profile must be set before the dialog
 * is built; setStats stores the figures and setGCodeFile shows them. Print and Export run
 * convertJob, which writes the job's G-code through writer into a fresh job folder and converts it
 * to X3G. Preview starts the preview program on the raw G-code file in one reused QProcess, which
 * the destructor disconnects and deletes.
 */
#include "PreviewInfoDialog.h"
#include "ui_PreviewInfoDialog.h"

#include "ExportFailure.h"
#include "Folders.h"
#include "JobFiles.h"
#include "JsonRead.h"
#include "ProfileSummary.h"
#include "ProgramRunner.h"
#include "SlicerProfile.h"
#include "SlicingMessages.h"
#include "VornMachine.h"
#include "X3GConvert.h"

#include <QFileDialog>
#include <QStringList>

namespace {

// Divisor from filament length in millimetres to grams: 670.56 mm gives 2.0 g.
constexpr double kMillimetresPerGram = 335.28;

} // namespace

PreviewInfoDialog::PreviewInfoDialog(bool show, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PreviewInfoDialog)
    , showPrint(show)
{
    ui->setupUi(this);
    // The dialog deletes itself when closed, so callers must not hold on to its pointer
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Reads activeSlicerProfile once, here; later profile changes do not update these labels.
    showProfileSummary(ui->label_Reso, ui->label_Raft, ui->label_Supp);
    ui->pbtPrint->setVisible(showPrint);
    ui->pbtPrint->setEnabled(true);
    ui->pushButton_2->hide();
}

PreviewInfoDialog::~PreviewInfoDialog()
{
    if (previewProcess) {
        // Disconnected first: killing it emits its signals.
        previewProcess->disconnect(this);
        // The process has no Qt parent, so it is freed only here.
        delete previewProcess;
    }
    delete ui;
}

// Only stores the figures; the labels change when setGCodeFile runs, so this must be called first.
void PreviewInfoDialog::setStats(double minutes, double left, double right, bool madeEstimate)
{
    estimated = madeEstimate;
    printMinutes = minutes;
    leftLength = left;
    rightLength = right;
    leftGrams = leftLength / kMillimetresPerGram;
    rightGrams = rightLength / kMillimetresPerGram;
}

void PreviewInfoDialog::setStartEndGCode(const QStringList& start, const QStringList& end)
{
    writer.setStartEndGCode(start, end);
}

// Each call appends the statistics to the labels' current text again.
void PreviewInfoDialog::setGCodeFile(const QFileInfo& file)
{
    gcodeFile = file;
    writer.setGCodeFile(file.absoluteFilePath());
    updateStatsLabels();
}

void PreviewInfoDialog::updateStatsLabels()
{
    if (!estimated) {
        const QString none = tr("<B>No estimate could be made</B>");
        // The text is appended to the label's existing caption, as in every branch here.
        ui->label_Fila->setText(ui->label_Fila->text() + " " + none);
        ui->label_time->setText(ui->label_time->text() + " " + none);
        return;
    }
    // Lengths are in millimetres and shown in centimetres: 1234 mm gives "123.4cm" and about 3.7
    // g.
    const QString left =
        tr("<B>Left %1cm %2g</B>").arg(leftLength / 10, 0, 'f', 1).arg(leftGrams, 0, 'f', 1);
    const QString right =
        tr("<B>Right %1cm %2g</B>").arg(rightLength / 10, 0, 'f', 1).arg(rightGrams, 0, 'f', 1);
    const QString time = tr("<B>About %1min</B>").arg(printMinutes, 0, 'f', 1);
    // A left length of 0.1 mm or less counts as unused, and only the right extruder's figures are
    // shown.
    if (leftLength > 0.1)
        ui->label_Fila->setText(ui->label_Fila->text() + " " + left + ";  " + right);
    else
        ui->label_Fila->setText(ui->label_Fila->text() + " " + right);
    ui->label_time->setText(ui->label_time->text() + " " + time);
}

// error must point to a string, since every failure writes to it without a check.
QString PreviewInfoDialog::convertJob(const QString& target, QString* error)
{
    QString why;
    const JobFiles job = createJobFiles(jobFile.completeBaseName(), &why);
    if (!job.isValid()) {
        *error = tr("no job folder could be made in the temporary folder: %1").arg(why);
        return QString();
    }
    // Set before the G-code is written, so lastJobFolder names this folder even when a later step
    // fails.
    jobFolder = job.folder;
    if (!writer.writeGCodeFile(job.gcodePath, error))
        return QString();
    // An empty target puts the X3G in the job folder, which is the path printNow queues.
    return runGpxStep(job.gcodePath, target.isEmpty() ? job.x3gPath : target, error);
}

bool PreviewInfoDialog::printNow()
{
    QWidget* parent = messageParentFor(this);
    if (!machineInstance) {
        openSlicingWarning(parent, tr("Print"), tr("No printer is connected."));
        return false;
    }
    QString error;
    const QString x3g = convertJob(QString(), &error);
    if (x3g.isEmpty()) {
        openSlicingWarning(parent, tr("Print"),
                           tr("The job could not be prepared for printing: %1").arg(error.toHtmlEscaped()));
        return false;
    }
    // Only a non-empty X3G path returned by convertJob gets here.
    machineInstance->printFile(x3g);
    return true;
}

bool PreviewInfoDialog::exportX3g(const QString& target)
{
    QString error;
    if (convertJob(target, &error).isEmpty()) {
        openSlicingWarning(messageParentFor(this), tr("Export file"),
                           exportFailureText(target, error).toHtmlEscaped());
        return false;
    }
    return true;
}

bool PreviewInfoDialog::writeGCodeFile(const QString& target)
{
    QString error;
    if (!writer.writeGCodeFile(target, &error)) {
        openSlicingWarning(messageParentFor(this), tr("Export file"),
                           exportFailureText(target, error).toHtmlEscaped());
        return false;
    }
    return true;
}

void PreviewInfoDialog::on_pbtPrint_clicked()
{
    // The button stays disabled after a successful print, so one dialog cannot queue the same job
    // twice.
    ui->pbtPrint->setEnabled(false);
    if (!printNow())
        ui->pbtPrint->setEnabled(true);
}

void PreviewInfoDialog::on_pbtExport_clicked()
{
    ui->pbtExport->setEnabled(false);
    QFileDialog dialog(this, tr("Export file"), QStringLiteral("."), tr("X3g Files(*.x3g);;GCode Files(*.gcode)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(defaultName + ".x3g");
    QString path;
    // A cancelled dialog leaves path empty, and none of the branches below then act or warn.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path = dialog.selectedFiles().first();
    // The chosen suffix, not the selected filter, decides whether an X3G is converted or the
    // G-code is written.
    if (path.endsWith(QLatin1String("x3g")))
        exportX3g(path);
    else if (path.endsWith(QLatin1String(".gcode")))
        writeGCodeFile(path);
    else if (!path.isEmpty())
        openSlicingWarning(this, tr("Export file"),
                           tr("Nothing was exported. Choose a file name ending in .x3g or .gcode."));
    ui->pbtExport->setEnabled(true);
}

void PreviewInfoDialog::on_pbtPreview_clicked()
{
    // A second click while the preview program still runs does nothing.
    if (previewProcess && previewProcess->state() != QProcess::NotRunning)
        return;
    const QString program = locateProgram(appDirPath(), QStringLiteral("Kestrum"));
    if (program.isEmpty()) {
        openSlicingWarning(this, tr("Print PreView"),
                           tr("The preview program could not be started: %1")
                               .arg(tr("Kestrum was not found in %1").arg(appDirPath()).toHtmlEscaped()));
        return;
    }
    if (!previewProcess) {
        previewProcess = new QProcess;
        // Only FailedToStart is reported; errors after the program has started are ignored.
        connect(previewProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                openSlicingWarning(this, tr("Print PreView"),
                                   tr("The preview program could not be started: %1")
                                       .arg(previewProcess->errorString().toHtmlEscaped()));
        });
    }
    // The preview opens the raw slicer G-code, not the job's G-code that writer produces.
    previewProcess->start(program, {gcodeFile.absoluteFilePath()}, QIODevice::ReadWrite);
}
