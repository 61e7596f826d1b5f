#pragma once

#include <QObject>
#include <QString>

// Estimates print time (minutes) and filament (mm) of a finished G-code file from the
// lengths of its linear moves and their feed rates (mm/min). Reads the file once.
class GCodePrintTimeEstimater : public QObject {
    Q_OBJECT
public:
    explicit GCodePrintTimeEstimater(const QString& gcodePath);

    // The own slicer's G-code: "G1 X Y Z F ..." moves, 3D distance, times 1.26; the
    // lengths come from its "Extruder: A" (right) and "Extruder: B" (left) lines.
    double estimate3D();
    // Slic3r's G-code: G0/G1 words in any order, X, Y and F modal, comments ignored;
    // 2D distance; lengths stay 0.
    double estimate2D();

    double printTime() const { return time; }
    double rightLength() const { return rightMm; }
    double leftLength() const { return leftMm; }

signals:
    // The time is in minutes, despite the name.
    void onTimeEstimationFinished(double seconds, double ll, double rl);

private:
    QString path;
    double time = 0;
    double rightMm = 0;
    double leftMm = 0;
};
