#pragma once

#include <QString>
#include <QStringList>

// s3gdump's reading of an X3G file. s3gdump always exits 0: a file is valid when its
// standard error is empty and the last numbered line is the end-build notification.
struct S3gDump {
    QStringList commands; // numbered lines without their number, e.g. "(134) Switch to Tool 1"
    QString errors;
    bool valid() const { return errors.isEmpty() && !commands.isEmpty() && commands.last().startsWith("(154)"); }
    int count(const QString& prefix) const;
};

S3gDump dumpX3g(const QString& path);
