#pragma once

#include "GCodeWriter.h"

#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Ui {
class PreviewInfoDialog;
}

// The result of an own-slicer run: resolution, raft, support, filament per extruder
// and print time; Print (X3G queued on the printer), Print PreView (the preview
// program on the raw G-code) and Export (X3G or G-code). Deletes itself when closed.
class PreviewInfoDialog : public QDialog {
    Q_OBJECT

public:
    PreviewInfoDialog(bool showPrint, QWidget* parent = nullptr);
    ~PreviewInfoDialog() override;

    // Minutes and millimetres. estimated false: the G-code could not be read through,
    // and the labels say that no estimate could be made.
    void setStats(double printMinutes, double leftLength, double rightLength, bool estimated = true);
    void setStartEndGCode(const QStringList& start, const QStringList& end);
    // The own slicer's raw G-code; updates the labels.
    void setGCodeFile(const QFileInfo& file);
    // Its complete base name names the job's files ("OnlinePrint").
    void setJobFile(const QFileInfo& file) { jobFile = file; }
    void setDefaultName(const QString& name) { defaultName = name; }

    // Writes the job and converts it in a new job folder, then queues the X3G on
    // machineInstance. False, with a warning and nothing queued, on any failure.
    bool printNow();
    // Writes the job in a new job folder and converts it to target. False, with a
    // warning and target unchanged, on failure.
    bool exportX3g(const QString& target);
    // The job's G-code to target, atomically. False, with a warning, on failure.
    bool writeGCodeFile(const QString& target);

    // The job folder of the last print or export ("" before).
    QString lastJobFolder() const { return jobFolder; }

private slots:
    void on_pbtExport_clicked();
    void on_pbtPreview_clicked();
    void on_pbtPrint_clicked();

private:
    void updateStatsLabels();
    // Writer and gpx into a fresh job folder; the X3G goes to target, or to the job
    // folder when target is empty. Returns the X3G path, "" with error set.
    QString convertJob(const QString& target, QString* error);

    Ui::PreviewInfoDialog* ui;
    GCodeWriter writer;
    QFileInfo gcodeFile;
    QProcess* previewProcess = nullptr;
    double rightGrams = 0;
    double rightLength = 0;
    double leftGrams = 0;
    double leftLength = 0;
    double printMinutes = 0;
    bool estimated = true;
    QFileInfo jobFile;
    bool showPrint;
    QString defaultName;
    QString jobFolder;
};
