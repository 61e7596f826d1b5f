#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>

#include <sys/types.h>

// What /proc/<pid>/stat says of a process; read from /proc, so it also works for
// processes that are no children of the caller.
struct ProcStat {
    char state = 0;
    pid_t parent = 0;
    QString name;
};

// False when the process is gone (or its stat cannot be read).
inline bool readProcStat(pid_t pid, ProcStat* stat)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    // The name in brackets may hold anything, ")" too: the fields follow the last one.
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    stat->name = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    stat->state = fields.value(0).isEmpty() ? 0 : fields.value(0).at(0);
    stat->parent = static_cast<pid_t>(fields.value(1).toInt());
    return true;
}

// True while pid runs: it exists and is no zombie (an ended process that its parent, or
// whoever adopted it, has not yet reaped).
inline bool processRunning(pid_t pid)
{
    ProcStat stat;
    return readProcStat(pid, &stat) && stat.state != 'Z' && stat.state != 'X';
}

// Polls until pid no longer runs; false when it still runs after ms.
inline bool waitUntilEnded(pid_t pid, qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (processRunning(pid)) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}
