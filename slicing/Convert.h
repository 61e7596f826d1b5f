#pragma once

#include "ConvertProgress.h"

#include <QObject>
#include <QString>
#include <QStringList>

// A conversion step run as an outside process.
class Convert : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Runs the step; returns its output path ("" when the step failed).
    virtual QString convert(QStringList arguments, ConvertProgress* listener) = 0;
};
