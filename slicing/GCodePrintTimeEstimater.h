#pragma once

#include "GCodeLineReader.h"

#include <QObject>
#include <QString>
#include <cstddef>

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
    // The last estimate could not read its file to the end (it did not open, or a read
    // failed): its values stand for no estimate at all.
    bool readFailed() const { return failed; }

    // Bytes asked of the file per read (tests make it small to exercise the refills).
    void setReadBlockSize(std::size_t bytes) { blockSize = bytes; }

signals:
    // The time is in minutes, despite the name.
    void onTimeEstimationFinished(double seconds, double ll, double rl);

private:
    QString path;
    double time = 0;
    double rightMm = 0;
    double leftMm = 0;
    bool failed = false;
    std::size_t blockSize = GCodeLineReader::kDefaultBlockSize;
};
