#pragma once

#include <QString>
#include <QStringList>

// Listener of a conversion step run as an outside process.
class ConvertProgress {
public:
    virtual ~ConvertProgress() = default;
    // percent from 0 to 100 (above 99.999 means finished); messages are lines of the
    // outside program's output, possibly none.
    virtual void progress(double percent, QStringList messages) = 0;
};
