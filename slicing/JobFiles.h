#pragma once

#include <QString>

// The files of one print or export job, in their own folder "job-<n>/" inside the
// private temporary folder, so a second job never replaces a queued one. They stay
// until the program ends: the printer thread reads a job only when it starts it.
struct JobFiles {
    QString folder;     // with a trailing "/"
    QString gcodePath;  // folder + baseName + ".gcode"
    QString x3gPath;    // folder + baseName + ".x3g"
    bool isValid() const { return !folder.isEmpty(); }
};

// Every error names the folder or file that could not be made and why.

// Creates a new job folder; an invalid JobFiles, with error set, when that fails.
JobFiles createJobFiles(const QString& baseName = QStringLiteral("OnlinePrint"), QString* error = nullptr);

// A new, exclusively created file "modes_<n>.gcode" in the private temporary folder for
// the own slicer's output; "" on failure.
QString createSlicerOutputPath(QString* error = nullptr);

// A new, exclusively created sub-folder "<prefix><n>/" of the private temporary folder;
// "" on failure.
QString createPrivateSubFolder(const QString& prefix, QString* error = nullptr);
