/*
 * Runs s3gdump on an X3G file and turns its output into an S3gDump: trimmed standard error becomes
 * errors, and each stdout line shaped "N: text" adds text to commands in order. A run that fails
 * to start or finish within 60 seconds yields only an error.
 */
#include "S3gDump.h"

#include <QProcess>
#include <QRegularExpression>

int S3gDump::count(const QString& prefix) const
{
    int n = 0;
    for (const QString& c : commands)
        n += c.startsWith(prefix) ? 1 : 0;
    return n;
}

S3gDump dumpX3g(const QString& path)
{
    S3gDump dump;
    QProcess process;
    process.start("s3gdump", {path});
    if (!process.waitForFinished(60000)) {
        dump.errors = "s3gdump did not run";
        return dump;
    }
    dump.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    static const QRegularExpression numbered("^\\d+: (.*)$");
    for (const QString& line : QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n')) {
        const auto m = numbered.match(line);
        if (m.hasMatch())
            dump.commands << m.captured(1);
    }
    return dump;
}
