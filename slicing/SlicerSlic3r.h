#pragma once

#include "ConvertProgress.h"
#include "Slicer.h"

#include <memory>

class Slice3rGCodeConvert;
class X3GConvert;

// Slic3r as a slicer engine: the STL files at their own plate positions ("--merge",
// "--dont-arrange") with the current machine type's user ini. GUI thread only.
class SlicerSlic3r : public Slicer, public ConvertProgress {
    Q_OBJECT
public:
    SlicerSlic3r();
    ~SlicerSlic3r() override;

    // Starts Slic3r and returns the G-code path at once; "" with lastError() when
    // nothing could be started.
    QString slice(QStringList files, SliceProgress* listener) override;
    // Waits for Slic3r in a local event loop, then runs gpx. "" with lastError() when
    // Slic3r or gpx fails, the list is empty, a run is already going or it was stopped.
    QString sliceToX3g(QStringList files, SliceProgress* listener) override;
    QString name() const override;
    void progress(double percent, QStringList messages) override;

    QString lastError() const override { return error; }
    // The converter of the last run; null before the first.
    Slice3rGCodeConvert* currentRun() const { return runConverter.get(); }

public slots:
    // Stops the run going; a stop during the gpx step discards its result.
    void stopSlicing();

private:
    std::shared_ptr<Slice3rGCodeConvert> runConverter;
    std::shared_ptr<X3GConvert> x3gConverter;
    SliceProgress* listener = nullptr;
    QString error;
    bool busy = false;
    bool stopRequested = false;
};
