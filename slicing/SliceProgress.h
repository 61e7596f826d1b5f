#pragma once

#include <QString>
#include <QStringList>

// Listener of a slicing run: stage text, percent from 0 to 100 (above 99.999 means
// finished) and the outside program's output lines since the last report (maybe none).
class SliceProgress {
public:
    virtual ~SliceProgress() = default;
    virtual void progress(QString stage, double percent, QStringList messages) = 0;
};
