/*
 * Dialog that drives TolvexUpdate through stages held in currentStage: 0 for checking, 1 once a
 * newer version was found and download is offered, 2 once the installer is downloaded and Update
 * is offered. Each button starts its step and disables itself; the updater's signals then set the
 * text, progress bar and stage, and updateButtons shows the buttons for that stage. The automatic
 * check setting is stored in QSettings under "autoCheckUpate", and newVersionFound is emitted when
 * a check finds a newer version.
 */
#include "VersionUpdateDialog.h"

#include "TolvexUpdate.h"
#include "ui_VersionUpdateDialog.h"

#include <QMessageBox>
#include <QSettings>

VersionUpdateDialog::VersionUpdateDialog(QWidget* parent, TolvexUpdate* updater)
    : QDialog(parent)
    , ui(new Ui::VersionUpdateDialog)
    , updater(updater)
{
    ui->setupUi(this);
    // Plain text, so version strings, paths and error texts from the server are not rendered as
    // rich text.
    ui->resultInfo->setTextFormat(Qt::PlainText);
    connect(updater, &TolvexUpdate::findNewVersion, this, &VersionUpdateDialog::findNewVersion);
    connect(updater, &TolvexUpdate::downloadFileProgress, this, &VersionUpdateDialog::downloadFileProgress);
    connect(updater, &TolvexUpdate::downloadNewVersionFinished, this, &VersionUpdateDialog::downloadNewVersionFinished);
    connect(updater, &TolvexUpdate::installerNotOpened, this, &VersionUpdateDialog::installerNotOpened);
    // Showing the stored state is not a change by the user: nothing is stored here.
    const QSignalBlocker blocker(ui->autoCheck);
    // The default 2 is Qt::Checked, so the automatic check is on until the user clears it.
    ui->autoCheck->setCheckState(Qt::CheckState(QSettings().value("autoCheckUpate", 2).toInt()));
}

VersionUpdateDialog::~VersionUpdateDialog()
{
    delete ui;
}

void VersionUpdateDialog::checkNow()
{
    updater->checkNewVersion();
    updateButtons();
}

void VersionUpdateDialog::updateButtons()
{
    ui->cancelBtn->setVisible(true);
    // In stage 0 the check button appears only after a failed check.
    ui->checkNewBtn->setVisible(currentStage == 0 && lastError);
    ui->downloadBtn->setVisible(currentStage == 1);
    ui->updateBtn->setVisible(currentStage == 2);
}

void VersionUpdateDialog::showResult(const QString& message)
{
    ui->resultInfo->setText(message);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(100);
}

void VersionUpdateDialog::findNewVersion(QString versionNum, bool error)
{
    lastError = error;
    const bool noNew = versionNum == QLatin1String(TolvexUpdate::noNewVersion);
    QString message;
    if (error)
        message = tr("Error! Please try again");
    else if (noNew)
        message = tr("No new version");
    else
        message = tr("Find the new version %1, whether to download?").arg(versionNum);
    showResult(message);
    if (error) {
        // A failed check reached nothing: no full bar, and the reason where it is seen.
        ui->progressBar->setValue(0);
        warnFailure(updater->failureText());
    }
    ui->checkNewBtn->setEnabled(true);
    const bool found = !error && !noNew;
    // The stage only rises, so a repeated check after a download keeps the Update button.
    if (found && currentStage < 1)
        currentStage = 1;
    updateButtons();
    if (found)
        emit newVersionFound();
}

void VersionUpdateDialog::warnFailure(const QString& reason)
{
    // The automatic check at start-up fails quietly; the next manual check shows it.
    if (!isVisible())
        return;
    const QString text = reason.isEmpty() ? tr("The check for updates failed.")
                                          : tr("The check for updates failed. %1").arg(reason);
    // open() rather than exec(): the warning does not block, and WA_DeleteOnClose frees it when
    // closed.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Check for Updates"), text, QMessageBox::Close, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->open();
}

void VersionUpdateDialog::downloadFileProgress(int percent)
{
    if (percent < 0) {
        ui->progressBar->setRange(0, 0); // unknown total: a busy bar
        return;
    }
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(percent);
}

void VersionUpdateDialog::downloadNewVersionFinished(bool error)
{
    lastError = error;
    // After an error the stage stays at 1, so the download button remains for another try.
    if (!error)
        currentStage = 2;
    showResult(error ? tr("Error! Please try again")
                     : tr("New version is downloaded to %1, click Update to exit Tolvex and update")
                           .arg(updater->installerPath()));
    ui->downloadBtn->setEnabled(true);
    updateButtons();
}

void VersionUpdateDialog::installerNotOpened(QString message)
{
    // Only the message changes; stage and buttons stay, so Update can be tried again.
    ui->resultInfo->setText(message);
}

void VersionUpdateDialog::on_checkNewBtn_clicked()
{
    ui->checkNewBtn->setEnabled(false);
    ui->whatIsDoing->setText(tr("Checking new version..."));
    ui->resultInfo->clear();
    updater->checkNewVersion();
}

void VersionUpdateDialog::on_downloadBtn_clicked()
{
    ui->downloadBtn->setEnabled(false);
    ui->whatIsDoing->setText(tr("Downloading new version..."));
    ui->resultInfo->clear();
    updater->downloadNewVersion();
}

void VersionUpdateDialog::on_updateBtn_clicked()
{
    updater->launchInstallerAndQuit();
}

void VersionUpdateDialog::on_cancelBtn_clicked()
{
    reject();
}

void VersionUpdateDialog::on_autoCheck_stateChanged(int arg1)
{
    // The check state is stored as its integer, which the constructor reads back.
    QSettings().setValue("autoCheckUpate", arg1);
}
