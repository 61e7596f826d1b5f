/*
 * Turns an outside program's error output and abnormal exit code into short reasons for failure
 * messages.
 */
#include "ProcessFailure.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstring>

QString lastErrorLine(const QByteArray& output)
{
    // Output is decoded in the local 8-bit encoding, and empty lines are dropped before the search
    // from the end.
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        // Lines of only spaces are skipped, so the result is the last line with visible text, with
        // its spaces removed.
        const QString text = line->trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString crashReason(int exitCode)
{
    // Zero or negative codes carry no signal number and get the generic text.
    if (exitCode <= 0)
        return QCoreApplication::translate("ProcessFailure", "it crashed");
    return QCoreApplication::translate("ProcessFailure", "it was ended by signal %1 (%2)")
        .arg(exitCode)
        .arg(QString::fromLocal8Bit(::strsignal(exitCode)));
}
