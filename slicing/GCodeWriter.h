#pragma once

#include "GCodeLineReader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>

// Joins a job's G-code: the machine's start lines, the own slicer's lines (vendor
// header comments rewritten or dropped, a firmware pause "M322 Z<h>" ahead of the
// first extruding move that reaches each pause height) and the machine's end lines.
// The slicing result dialog owns one and feeds it its data.
class GCodeWriter {
public:
    void setStartEndGCode(const QStringList& start, const QStringList& end);
    void setGCodeFile(const QString& slicerGCodePath);
    // Z heights in mm, ascending; by default the process-wide pauseHeights().
    void setPauseHeights(const QList<double>& heights);
    void usePauseHeightsOfProcess();

    // Writes the whole job to target atomically. False, with target untouched and
    // error set, when the slicer's file cannot be read, holds a line longer than
    // kLongestLine, or target cannot be written.
    bool writeGCodeFile(const QString& target, QString* error = nullptr);

    // No G-code line comes near this; the line buffers could not hold much more.
    static constexpr std::size_t kLongestLine = std::size_t(1) << 30;
    // Bytes asked of the slicer's file per read (tests make it small).
    void setReadBlockSize(std::size_t bytes) { blockSize = bytes; }

    // Header rewrite and pause rule for one slicer line (without its line end): may
    // change or empty line, returns the line to write ahead of it (empty when none)
    // and advances the pause index.
    QByteArray filterGCodeLine(QByteArray& line);
    void resetPauseIndex() { pauseIndex = 0; }

private:
    const QList<double>& heights() const;

    QStringList startLines;
    QStringList endLines;
    QString gcodePath;
    QList<double> ownHeights;
    bool ownHeightsSet = false;
    int pauseIndex = 0;
    std::size_t blockSize = GCodeLineReader::kDefaultBlockSize;
};
