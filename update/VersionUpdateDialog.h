#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class VersionUpdateDialog;
}
class TolvexUpdate;

// Shows what the update client does, its results and the download progress, and
// offers Check Again, Download and Update as the result allows.
class VersionUpdateDialog : public QDialog {
    Q_OBJECT

public:
    VersionUpdateDialog(QWidget* parent, TolvexUpdate* updater);
    ~VersionUpdateDialog() override;

    void checkNow();
    void updateButtons();

    int stage() const { return currentStage; }

signals:
    void newVersionFound();

public slots:
    void findNewVersion(QString versionNum, bool error);
    void downloadFileProgress(int percent);
    void downloadNewVersionFinished(bool error);
    void installerNotOpened(QString message);

private slots:
    void on_checkNewBtn_clicked();
    void on_downloadBtn_clicked();
    void on_updateBtn_clicked();
    void on_cancelBtn_clicked();
    void on_autoCheck_stateChanged(int arg1);

private:
    void showResult(const QString& message);
    void warnFailure(const QString& reason);

    Ui::VersionUpdateDialog* ui;
    TolvexUpdate* updater;
    int currentStage = 0;
    bool lastError = false;
};
