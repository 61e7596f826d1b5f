#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class SliceProgress;

// An outside slicer engine, found by name in the slicer registry.
class Slicer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts slicing the STL files; returns the G-code path ("" when nothing started).
    virtual QString slice(QStringList files, SliceProgress* listener) = 0;
    // Slices and converts to X3G; returns the X3G path, "" on any failure or a stop.
    virtual QString sliceToX3g(QStringList files, SliceProgress* listener) = 0;
    virtual QString name() const = 0;
    // Why the last slice or sliceToX3g gave "".
    virtual QString lastError() const = 0;
};
