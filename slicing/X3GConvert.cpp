/*
 * Turns a G-code file into X3G with gpx for the current machine type. runGpxStep gathers the
 * machine's gpx ini, the program, a private work folder and the machine id, runGpx runs gpx in its
 * own process group under a time limit, and the result is copied to the requested path.
 * X3GConvert::convert is the Convert-shaped entry over runGpxStep; each failure is logged and set
 * as the error text through failWith.
 */
#include "X3GConvert.h"

#include "AtomicWrite.h"
#include "Folders.h"
#include "GpxMachineCode.h"
#include "GroupedProcess.h"
#include "JobFiles.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "ProcessFailure.h"
#include "ProgramRunner.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

QString gpxMachineCodeFor(const MachineConfig* machine)
{
    // A null machine gets the second table entry, as does a machine for which nameLacks17 is
    // false.
    return QString::fromLatin1(machine && machine->nameLacks17() ? kGpxMachineCodes[0].code
                                                                  : kGpxMachineCodes[1].code);
}

QString gpxMachineIdFor(const QString& code)
{
    for (const GpxMachineCode& entry : kGpxMachineCodes) {
        if (code == QLatin1String(entry.code))
            return QString::fromLatin1(entry.gpxId);
    }
    // An unknown code gives "", which is still passed to gpx after "-m".
    return QString();
}

namespace {

bool failWith(QString* error, const QString& message)
{
    if (error)
        *error = message;
    qWarning().noquote() << "gpx step failed:" << message;
    return false;
}

// Runs gpx in workDir and waits in rounds up to the limit; true on a clean run.
bool runGpx(const QString& program, const QStringList& arguments, const QString& workDir,
            const GpxWaitLimits& limits, QString* error)
{
    GroupedProcess process;
    process.setWorkingDirectory(workDir);
    // Merged channels put gpx's error output into the same stream, where lastErrorLine looks for
    // its last message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    while (!finished) {
        // Each round waits at most roundMs and never past the limit: with 2500 ms left and rounds
        // of 1000 the waits are 1000, 1000, then 500.
        const int left = limits.limitMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            break;
        finished = process.waitForFinished(qMin(limits.roundMs, left));
        // waitForFinished also returns false when the process is not running at all, as after a
        // failed start, so the loop stops instead of waiting out the limit.
        if (!finished && process.state() == QProcess::NotRunning)
            break;
    }
    const bool started = process.error() != QProcess::FailedToStart;
    // Only a process still running counts as timed out; it is ended with its group, and the limit
    // is shown in seconds, 90000 ms as 90.
    if (!finished && process.state() != QProcess::NotRunning) {
        process.endGroup();
        qDebug().noquote() << "gpx output:" << process.readAll();
        return failWith(error,
            QCoreApplication::translate("X3GConvert", "gpx did not finish within %1 s and was stopped")
                .arg(limits.limitMs / 1000.0));
    }
    const QByteArray output = process.readAll();
    qDebug().noquote() << "gpx output:" << output;
    // After the timeout the checks run in order start failure, crash, non-zero exit code, so a run
    // gets one message.
    if (!started)
        return failWith(error, QCoreApplication::translate("X3GConvert", "gpx could not be started: %1")
                                   .arg(process.errorString()));
    if (process.exitStatus() != QProcess::NormalExit)
        return failWith(error, QCoreApplication::translate("X3GConvert", "gpx crashed: %1")
                                   .arg(crashReason(process.exitCode())));
    if (process.exitCode() != 0) {
        // gpx says on its last line what it could not do ("Error writing to output file: ...").
        const QString said = lastErrorLine(output);
        return failWith(error, said.isEmpty() ? QCoreApplication::translate("X3GConvert", "gpx failed with exit code %1")
                                                    .arg(process.exitCode())
                                              : QCoreApplication::translate("X3GConvert", "gpx failed with exit code %1: %2")
                                                    .arg(process.exitCode())
                                                    .arg(said));
    }
    return true;
}

} // namespace

QString runGpxStep(const QString& gcodePath, const QString& x3gPath, QString* error, const GpxWaitLimits& limits)
{
    MachineConfig* machine = MachineConfigRegistry::instance()->current();
    if (!machine) {
        failWith(error, QCoreApplication::translate("X3GConvert", "no current machine type"));
        return QString();
    }
    QString why;
    const QString ini = machine->writeGpxIni(&why);
    if (ini.isEmpty()) {
        failWith(error, why);
        return QString();
    }
    const QString program = locateProgram(gpxDirPath(), QStringLiteral("gpx"), QStringLiteral("gpx"));
    if (program.isEmpty()) {
        failWith(error, QCoreApplication::translate("X3GConvert", "gpx could not be started: %1")
                            .arg(QCoreApplication::translate("X3GConvert", "the program was not found")));
        return QString();
    }
    const QString workDir = createPrivateSubFolder(QStringLiteral("gpx-"), &why);
    if (workDir.isEmpty()) {
        failWith(error, QCoreApplication::translate("X3GConvert", "no temporary folder for gpx: %1").arg(why));
        return QString();
    }
    const QString code = gpxMachineCodeFor(machine);
    // gpx writes into the work folder under the X3G file's name; the final path gets the bytes
    // only after a clean run, through an atomic write.
    const QString output = workDir + QFileInfo(x3gPath).fileName();
    // The G-code path is made absolute because gpx runs with workDir as its working folder, where
    // a relative path would point elsewhere.
    const QStringList arguments = {"-m", gpxMachineIdFor(code), "-c", ini,
                                   QFileInfo(gcodePath).absoluteFilePath(), output};
    qDebug().noquote() << "X3g CMD: " << program << arguments.join(' ') << "(machine code" << code << ")";

    QString result;
    if (runGpx(program, arguments, workDir, limits, error)) {
        QFile file(output);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        QString why;
        // A clean exit that left no file or an empty one still fails.
        if (bytes.isEmpty())
            failWith(error, QCoreApplication::translate("X3GConvert", "gpx wrote no output"));
        else if (!writeFileAtomically(x3gPath, bytes, &why))
            failWith(error, why);
        else
            result = x3gPath;
    }
    // The work folder, with gpx's own output, is removed whether or not the step worked.
    QDir(workDir).removeRecursively();
    return result;
}

X3GConvert::X3GConvert() = default;

QString X3GConvert::convert(QStringList arguments, ConvertProgress* listener)
{
    Q_UNUSED(listener);
    error.clear();
    // Exactly two arguments, G-code then X3G path; the listener is not used, so this step reports
    // no progress.
    if (arguments.size() != 2) {
        error = QCoreApplication::translate("X3GConvert", "gpx step needs the G-code and the X3G path");
        return QString();
    }
    return runGpxStep(arguments.at(0), arguments.at(1), &error, limits);
}
