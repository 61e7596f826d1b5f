#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// True while pid runs: it exists and is no zombie (an ended process that its parent, or
// whoever adopted it, has not yet reaped). Read from /proc, so it also works for processes
// that are no children of the caller.
inline bool processRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    if (end < 0)
        return false;
    const QByteArray state = text.mid(end + 2, 1);
    return state != "Z" && state != "X";
}
