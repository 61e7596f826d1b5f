#pragma once

#include "Convert.h"

#include <QString>
#include <QStringList>

// Limits of the gpx wait: rounds of 30 s, killed as failed after 10 minutes.
struct GpxWaitLimits {
    int roundMs = 30000;
    int limitMs = 600000;
};

// Converts a G-code file to X3G with gpx for the current machine type. gpx runs from
// the locator (gpxDirPath(), else PATH) with an argument list, in a fresh folder inside
// the private temporary folder, writing under the target's file name (gpx names the
// build after it); the result then replaces target atomically. Blocks until done.
// Returns target, or "" with error set (target then untouched, no partial file).
QString runGpxStep(const QString& gcodePath, const QString& x3gPath, QString* error = nullptr,
                   const GpxWaitLimits& limits = GpxWaitLimits());

// The gpx step of the Slic3r flows.
class X3GConvert : public Convert {
    Q_OBJECT
public:
    X3GConvert();
    // arguments: the input G-code path and the output X3G path. The listener is unused.
    QString convert(QStringList arguments, ConvertProgress* listener) override;
    QString lastError() const { return error; }
    void setWaitLimits(const GpxWaitLimits& value) { limits = value; }

private:
    QString error;
    GpxWaitLimits limits;
};
