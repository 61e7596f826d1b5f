#pragma once

#include "ConvertProgress.h"
#include "X3GConvert.h"

#include <QDialog>
#include <QProcess>
#include <memory>

namespace Ui {
class GenerateGCodeFileDialogWithSlice3r;
}
class Slice3rGCodeConvert;
class WorkspaceScene;

// Slices the plate with Slic3r, shows its output, a bar and the print time, then offers
// Print, Preview and Export. Closing it ends Slic3r and the preview. GUI thread only.
class GenerateGCodeFileDialogWithSlice3r : public QDialog, public ConvertProgress {
    Q_OBJECT
public:
    GenerateGCodeFileDialogWithSlice3r(QWidget* parent, WorkspaceScene* scene, bool connected);
    ~GenerateGCodeFileDialogWithSlice3r() override;

    void progress(double percent, QStringList messages) override;

    // Export's work once a target is chosen: "x3g" names (any case) through gpx, other
    // names the G-code copied. False, with a warning and the old file kept, on failure.
    bool exportTo(const QString& path);

    QString gcodeFile() const { return gcodePath; }
    Slice3rGCodeConvert* run() const { return runConverter.get(); }
    QProcess* previewProgram() const { return previewProcess.get(); }
    QString lastWarning() const { return warningText; }

    void done(int result) override;

private slots:
    void on_printBtn_clicked();
    void on_preview_clicked();
    void on_exportBtn_clicked();

private:
    void setButtonsEnabled(bool on);
    void warn(const QString& title, const QString& text);
    void endChildren();

    Ui::GenerateGCodeFileDialogWithSlice3r* form;
    WorkspaceScene* scene;
    std::shared_ptr<QProcess> previewProcess;
    QString gcodePath;
    std::shared_ptr<Slice3rGCodeConvert> runConverter;
    X3GConvert x3gConverter;
    bool machineConnected;
    bool estimated = false;
    bool failureShown = false;
    QString stlPath;
    QString warningText;
};
