#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class GroupedProcess;

namespace Ui {
class GenerateGCodeFileDialog;
}

// Runs the own slicer on a plate's bundle with the effective profile, shows its
// progress and hands the G-code to a PreviewInfoDialog. Shown for an export; hidden in
// the direct print, where the progress goes to the main window's print progress strip
// and the result dialog queues the job at once. Deletes itself when closed.
class GenerateGCodeFileDialog : public QDialog {
    Q_OBJECT

public:
    GenerateGCodeFileDialog(const QString& bundlePath, QWidget* parent = nullptr);
    ~GenerateGCodeFileDialog() override;

    void setProfilePath(const QString& path) { profilePath = path; }
    void setStartGCode(const QStringList& lines) { startLines = lines; }
    void setEndGCode(const QStringList& lines) { endLines = lines; }
    void setDefaultName(const QString& name) { defaultName = name; }
    void setMachineConnected(bool connected) { machineConnected = connected; }
    void setOnlinePrint(bool online) { onlinePrint = online; }

    // Starts the slicer without showing the dialog. False when it could not start (the
    // user was warned and the dialog closes).
    bool startSlicing();

    QString slicerOutputPath() const { return gcodePath; }
    // The slicer run's TMPDIR in the private temporary folder ("" before the start).
    QString runFolder() const;
    // The three connections with the progress strip of a direct print.
    QList<QMetaObject::Connection> stripConnections() const { return strip; }

public slots:
    // startSlicing, then shows the dialog when the slicer started.
    void show();
    void greadFromStdout();
    void gprocessExist();
    void stopSlicing();
    // Escape: a cancel.
    void reject() override;

signals:
    void processOnlinePrint(int processcode);
    void processOnlinePercent(int value);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_pushbutton_Cancel_clicked();

private:
    void handleLine(const QByteArray& line);
    void processError(QProcess::ProcessError error);
    // Warns, leaves the strip's slicing state, stops the slicer and closes.
    void fail(const QString& text, const QString& details = QString());
    // Ends the slicer and everything it started, and removes its G-code unless handed on.
    void endProcess();

    Ui::GenerateGCodeFileDialog* ui;
    QString profilePath;
    QString bundlePath;
    QString gcodePath;
    QString gcodePathError;
    QStringList startLines;
    QStringList endLines;
    GroupedProcess* process;
    bool machineConnected = false;
    QString defaultName;
    bool onlinePrint = false;
    int highestPercent = 1;
    bool ended = false;
    bool handedOver = false;
    QList<QMetaObject::Connection> strip;
};
