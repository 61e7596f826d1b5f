/*
 * Runs the external slicer on a plate bundle with a profile, follows the JSON progress lines it
 * prints, and on a clean exit with non-empty G-code estimates the print time and passes the file
 * to a PreviewInfoDialog. startSlicing checks the inputs, makes a folder for this run, wires the
 * process signals and starts the process. greadFromStdout and handleLine move the bar, and
 * gprocessExist judges the exit. The flag ended is shared by success, failure and cancel, so only
 * the first of them acts. endProcess deletes the output file unless a success set handedOver, and
 * in online print mode progress and state codes go to a PrintProgressPanel found among the
 * parent's children.
 */
#include "GenerateGCodeFileDialog.h"
#include "ui_GenerateGCodeFileDialog.h"

#include "Folders.h"
#include "GCodePrintTimeEstimater.h"
#include "GroupedProcess.h"
#include "JobFiles.h"
#include "JsonRead.h"
#include "PreviewInfoDialog.h"
#include "PrintProgressPanel.h"
#include "ProcessFailure.h"
#include "ProfileSummary.h"
#include "ProgramRunner.h"
#include "SlicerProfile.h"
#include "SlicingMessages.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace {

bool isNonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    // A zero-byte file counts as missing, so a slicer that created its output but never wrote to
    // it still fails.
    return !path.isEmpty() && info.isFile() && info.size() > 0;
}

// A fraction counts truncated toward zero; anything but a number counts as 0.
int percentOf(const QJsonValue& value)
{
    // A string such as "50", or null, gives 0, which handleLine ignores because 0 is never above
    // highestPercent.
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return 0;
    // Clamping before the cast keeps the int conversion in range: 42.9 gives 42, -0.5 gives 0 and
    // 5e12 gives 1000000000.
    return static_cast<int>(std::trunc(std::fmax(-1e9, std::fmin(1e9, d))));
}

} // namespace

GenerateGCodeFileDialog::GenerateGCodeFileDialog(const QString& bundle, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::GenerateGCodeFileDialog)
    , bundlePath(bundle)
    , process(new GroupedProcess)
{
    ui->setupUi(this);
    // Every close therefore ends in deletion, and the destructor runs endProcess once more.
    setAttribute(Qt::WA_DeleteOnClose);
    // The output file is made once per dialog; a failure here is only stored, and it is reported
    // when slicing starts.
    gcodePath = createSlicerOutputPath(&gcodePathError);
    showProfileSummary(ui->label_Reso, ui->label_Raft, ui->label_Supp);
}

GenerateGCodeFileDialog::~GenerateGCodeFileDialog()
{
    // Covers destruction without a close, so the process group and any output that was not handed
    // on are still removed.
    endProcess();
    delete process;
    delete ui;
}

QString GenerateGCodeFileDialog::runFolder() const
{
    return process->temporaryFolder();
}

void GenerateGCodeFileDialog::endProcess()
{
    // Disconnected first: ending a process emits its error and finished signals.
    process->disconnect(this);
    process->endGroup();
    // A run that ends without handing its G-code on leaves none behind.
    if (!handedOver && !gcodePath.isEmpty())
        QFile::remove(gcodePath);
}

bool GenerateGCodeFileDialog::startSlicing()
{
    // Starting at 1 means only readings of 2 or more move the bar.
    highestPercent = 1;
    ended = false;
    // An empty strip means the panel connections are made only once, even across repeated starts.
    if (onlinePrint && strip.isEmpty()) {
        PrintProgressPanel* panel = parentWidget() ? parentWidget()->findChild<PrintProgressPanel*>() : nullptr;
        if (!panel) {
            qWarning() << "GenerateGCodeFileDialog: no print progress strip to report to";
        } else {
            strip << connect(this, &GenerateGCodeFileDialog::processOnlinePrint, panel,
                             &PrintProgressPanel::processOnlinePrint)
                  << connect(this, &GenerateGCodeFileDialog::processOnlinePercent, panel,
                             &PrintProgressPanel::processOnlinePercent)
                  << connect(panel, &PrintProgressPanel::stopSlicing, this, &GenerateGCodeFileDialog::stopSlicing);
        }
    }
    // Inputs are checked before anything is created, so this failure leaves no run folder behind.
    if (!isNonEmptyFile(bundlePath) || !isNonEmptyFile(profilePath)) {
        fail(tr("The plate or the slicer profile is missing."),
             tr("plate: %1\nprofile: %2").arg(bundlePath, profilePath));
        return false;
    }
    if (gcodePath.isEmpty()) {
        fail(tr("The slicer could not be started: %1")
                 .arg(tr("no temporary file for its output: %1").arg(gcodePathError).toHtmlEscaped()));
        return false;
    }
    const QString workDir = slicerProgramDirPath();
    const QString program = locateProgram(workDir, QStringLiteral("zazirizaza"));
    if (program.isEmpty()) {
        fail(tr("The slicer could not be started: %1").arg(tr("zazirizaza was not found in %1").arg(workDir).toHtmlEscaped()));
        return false;
    }
    // The slicer's own temporary files go to a folder of this run, which goes with the run.
    QString why;
    const QString runTemp = createPrivateSubFolder(QStringLiteral("run-"), &why);
    if (runTemp.isEmpty()) {
        fail(tr("The slicer could not be started: %1")
                 .arg(tr("no temporary folder for its run: %1").arg(why).toHtmlEscaped()));
        return false;
    }
    process->setTemporaryFolder(runTemp);
    // Output path, profile and bundle are passed to the slicer in this order; "-j" goes with the
    // JSON progress that handleLine parses.
    const QStringList arguments = {"-j", "-o", gcodePath, "-c", profilePath, bundlePath};
    qDebug().noquote() << "GCode CMD: " << program << arguments.join(' ');

    // The signals are connected just before the start, so a start failure reaches processError.
    connect(process, &QProcess::readyReadStandardOutput, this, &GenerateGCodeFileDialog::greadFromStdout);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &GenerateGCodeFileDialog::gprocessExist);
    connect(process, &QProcess::errorOccurred, this, &GenerateGCodeFileDialog::processError);
    process->setWorkingDirectory(workDir);
    // The strip receives -1 at the start and 3 on a failure, or when printNow refuses the job.
    emit processOnlinePrint(-1);
    process->start(program, arguments, QIODevice::ReadWrite);
    // This is false when fail already ran during start, which happens when the start error is
    // delivered before start returns.
    return !ended;
}

void GenerateGCodeFileDialog::show()
{
    if (startSlicing())
        QDialog::show();
}

void GenerateGCodeFileDialog::handleLine(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    // Non-JSON lines and non-objects are skipped. Only values above the best so far count:
    // readings of 10, 8 and 15 set the bar to 10 and then 15.
    const int value = percentOf(doc.object().value(QLatin1String("totalPercentComplete")));
    if (value <= highestPercent)
        return;
    ui->gcodeProcess->setValue(value);
    if (onlinePrint)
        emit processOnlinePercent(value);
    highestPercent = value;
}

void GenerateGCodeFileDialog::greadFromStdout()
{
    // readLine takes at most 1023 bytes here, so a longer line arrives in pieces, and each piece
    // is parsed on its own.
    char buffer[1024];
    while (process->canReadLine()) {
        const qint64 n = process->readLine(buffer, sizeof buffer);
        if (n <= 0)
            break;
        handleLine(QByteArray(buffer, static_cast<int>(n)));
    }
}

void GenerateGCodeFileDialog::processError(QProcess::ProcessError error)
{
    // Only a failed start is handled here; crashes and exit codes are judged in gprocessExist
    // after finished is emitted.
    if (error == QProcess::FailedToStart && !ended)
        fail(tr("The slicer could not be started: %1").arg(process->errorString().toHtmlEscaped()));
}

void GenerateGCodeFileDialog::gprocessExist()
{
    // Once failed or stopped, a late finished signal is ignored.
    if (ended)
        return;
    // A last line without its line end.
    greadFromStdout();
    // greadFromStdout only takes complete lines; this picks up a last line that has no line end.
    const QByteArray rest = process->readAllStandardOutput();
    if (!rest.isEmpty())
        handleLine(rest);
    const QByteArray errorOutput = process->readAllStandardError();
    const QString errors = QString::fromLocal8Bit(errorOutput);
    const QString said = lastErrorLine(errorOutput).toHtmlEscaped();
    // The checks run in a fixed order: crash first, then a non-zero exit code, then a missing or
    // empty output file.
    if (process->exitStatus() != QProcess::NormalExit) {
        fail(tr("The slicer stopped unexpectedly: %1.").arg(crashReason(process->exitCode()).toHtmlEscaped()), errors);
        return;
    }
    if (process->exitCode() != 0) {
        fail(said.isEmpty() ? tr("The slicer failed with exit code %1.").arg(process->exitCode())
                            : tr("The slicer failed with exit code %1: %2").arg(process->exitCode()).arg(said),
             errors);
        return;
    }
    if (!isNonEmptyFile(gcodePath)) {
        fail(said.isEmpty() ? tr("The slicer wrote no G-code.") : tr("The slicer wrote no G-code: %1").arg(said),
             errors);
        return;
    }
    // Both flags are set before close, so the endProcess in closeEvent keeps the G-code file.
    ended = true;
    handedOver = true;
    process->disconnect(this);

    GCodePrintTimeEstimater estimater(gcodePath);
    estimater.estimate3D();
    // With WA_DeleteOnClose the deletion is deferred, so the members and parentWidget stay usable
    // below.
    close();

    // The result belongs to this dialog's parent, because this dialog goes away.
    auto* result = new PreviewInfoDialog(machineConnected, parentWidget());
    result->setStats(estimater.printTime(), estimater.leftLength(), estimater.rightLength(),
                     !estimater.readFailed());
    result->setStartEndGCode(startLines, endLines);
    result->setGCodeFile(QFileInfo(gcodePath));
    result->setJobFile(QFileInfo(QStringLiteral("OnlinePrint")));
    result->setDefaultName(defaultName);
    if (onlinePrint) {
        if (!result->printNow())
            emit processOnlinePrint(3);
        // The online result is never shown, so it is only scheduled for deletion.
        result->deleteLater();
    } else {
        result->show();
    }
}

void GenerateGCodeFileDialog::fail(const QString& text, const QString& details)
{
    // Only the first failure warns; later ones, and failures after a cancel, do nothing.
    if (ended)
        return;
    ended = true;
    endProcess();
    // The dialog goes away at once, so the box belongs to the main window.
    openSlicingWarning(parentWidget(), tr("Slicing failed"), text, details);
    if (onlinePrint)
        emit processOnlinePrint(3);
    close();
}

void GenerateGCodeFileDialog::stopSlicing()
{
    // A cancel from the button or from the strip gives no warning and emits no state code.
    ended = true;
    endProcess();
    close();
}

void GenerateGCodeFileDialog::on_pushbutton_Cancel_clicked()
{
    stopSlicing();
}

void GenerateGCodeFileDialog::reject()
{
    ended = true;
    endProcess();
    QDialog::reject();
}

void GenerateGCodeFileDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window is a cancel.
    ended = true;
    endProcess();
    QDialog::closeEvent(event);
}
