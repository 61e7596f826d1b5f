/*
 * Finds and runs outside programs synchronously. locateProgram prefers an executable in the given
 * folder, with ".exe" added on Windows, before searching PATH. runProgram starts the program in a
 * GroupedProcess without writing to its input. It waits up to timeoutMs for the start and up to
 * timeoutMs again for the end, and calls endGroup on timeout. Both outputs are read only after the
 * wait.
 */
#include "ProgramRunner.h"

#include "GroupedProcess.h"

#include <QFileInfo>
#include <QStandardPaths>

QString locateProgram(const QString& dir, const QString& baseName, const QString& systemName)
{
#ifdef Q_OS_WIN
    const QString bundled = dir + baseName + ".exe";
#else
    const QString bundled = dir + baseName;
#endif
    QFileInfo info(bundled);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    if (!systemName.isEmpty())
        return QStandardPaths::findExecutable(systemName);
    return QString();
}

ProgramResult runProgram(const QString& program, const QStringList& arguments, const QString& workingDir,
                         int timeoutMs, const QProcessEnvironment& environment)
{
    ProgramResult result;
    GroupedProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments, QIODevice::ReadOnly);
    // A program that never starts returns with started false and Qt's error text in standardError.
    if (!process.waitForStarted(timeoutMs)) {
        result.standardError = process.errorString().toUtf8();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.endGroup();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    // A timed-out run never counts as a normal exit, whatever status the ended process reports.
    result.normalExit = !result.timedOut && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}
