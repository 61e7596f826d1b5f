/*
 * Runs Slic3r once as a child process and turns its output and exit into progress reports and one
 * result. convert connects the process signals and starts the run, greadFromStdout reports lines,
 * gprocessExist judges the exit, and stop cuts the run short. Every ending goes through finish,
 * which sets ended, passes on the leftover output and emits runEnded once; ended turns every later
 * call into a no-op.
 */
#include "Slice3rGCodeConvert.h"

#include "Folders.h"
#include "GroupedProcess.h"
#include "JobFiles.h"
#include "ProcessFailure.h"
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

Slice3rGCodeConvert::Slice3rGCodeConvert()
    : process(new GroupedProcess())
{
}

// This goes through detachProcess rather than finish, so a run still going ends without runEnded
// or a last progress report.
Slice3rGCodeConvert::~Slice3rGCodeConvert()
{
    detachProcess();
}

void Slice3rGCodeConvert::detachProcess()
{
    if (!process)
        return;
    process->disconnect(this);
    process->endGroup();
}

QString Slice3rGCodeConvert::runFolder() const
{
    return process->temporaryFolder();
}

QString Slice3rGCodeConvert::convert(QStringList arguments, ConvertProgress* progressListener)
{
    const QString first = arguments.isEmpty() ? QString() : arguments.first();
    if (running || ended)
        return first;
    listener = progressListener;
    running = true;
    // The output path is the argument after "--output"; a trailing "--output" leaves output empty,
    // which gprocessExist then counts as no G-code written.
    const int outputIndex = arguments.indexOf(QStringLiteral("--output"));
    if (outputIndex >= 0 && outputIndex + 1 < arguments.size())
        output = arguments.at(outputIndex + 1);

    connect(process.get(), &QProcess::readyReadStandardOutput, this, &Slice3rGCodeConvert::greadFromStdout);
    connect(process.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Slice3rGCodeConvert::gprocessExist);
    // A start failure may be signalled inside start(); it is reported from the event loop.
    connect(process.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError code) {
        // Only FailedToStart is handled here because no finished signal follows it; a crash also
        // emits finished and is judged in gprocessExist.
        if (code != QProcess::FailedToStart)
            return;
        const QString text = tr("Slic3r could not be started: %1").arg(process->errorString());
        QMetaObject::invokeMethod(this, [this, text] { finish(text); }, Qt::QueuedConnection);
    });

    const QString dir = slic3rProgramDirPath();
    const QString program = locateProgram(dir, QStringLiteral("slic3r-console"), QStringLiteral("slic3r"));
    if (listener)
        listener->progress(1, QStringList());
    if (program.isEmpty()) {
        const QString text = tr("Slic3r could not be started: %1").arg(tr("the program was not found"));
        // finish is queued, as for a start failure, so runEnded is emitted only after convert has
        // returned and the caller could connect to it.
        QMetaObject::invokeMethod(this, [this, text] { finish(text); }, Qt::QueuedConnection);
        return first;
    }
    QString why;
    const QString runTemp = createPrivateSubFolder(QStringLiteral("run-"), &why);
    if (runTemp.isEmpty()) {
        const QString text = tr("Slic3r could not be started: %1").arg(tr("no temporary folder for its run: %1").arg(why));
        QMetaObject::invokeMethod(this, [this, text] { finish(text); }, Qt::QueuedConnection);
        return first;
    }
    process->setTemporaryFolder(runTemp);
    process->setWorkingDirectory(QDir::toNativeSeparators(dir));
    // Example: arguments "--merge a.stl --output /t/x.gcode" run the program as "--no-gui --merge
    // a.stl --output /t/x.gcode" in the program's own folder.
    process->start(QDir::toNativeSeparators(program), QStringList{QStringLiteral("--no-gui")} + arguments,
                   QIODevice::ReadWrite);
    return first;
}

void Slice3rGCodeConvert::greadFromStdout()
{
    if (ended)
        return;
    QStringList messages;
    char buffer[1024];
    const qint64 length = process->readLine(buffer, sizeof buffer);
    if (length > 0)
        messages << QString::fromUtf8(buffer, int(length));
    // The percent counts reports, not work: 10, 20, up to 90 for the first nine lines; each later
    // line steps to 100 and is set back to 90, leaving 100 for finish.
    percent += 10;
    if (percent >= 100)
        percent = 90;
    if (listener)
        listener->progress(percent, messages);
}

void Slice3rGCodeConvert::gprocessExist()
{
    if (ended)
        return;
    errorOutput = process->readAllStandardError();
    const QString said = lastErrorLine(errorOutput);
    QString failure;
    // Checks run in order crash, non-zero exit code, missing output, so the first that applies
    // names the failure; exit code 0 with an absent or zero-size output file still fails.
    if (process->exitStatus() != QProcess::NormalExit) {
        failure = tr("Slic3r stopped unexpectedly: %1.").arg(crashReason(process->exitCode()));
    } else if (process->exitCode() != 0) {
        failure = said.isEmpty() ? tr("Slic3r failed with exit code %1.").arg(process->exitCode())
                                 : tr("Slic3r failed with exit code %1: %2").arg(process->exitCode()).arg(said);
    } else if (output.isEmpty() || QFileInfo(output).size() <= 0) {
        failure = said.isEmpty() ? tr("Slic3r wrote no G-code.") : tr("Slic3r wrote no G-code: %1").arg(said);
    }
    finish(failure);
}

void Slice3rGCodeConvert::stop()
{
    if (ended)
        return;
    // Detaching first keeps gprocessExist from running for the ended process, so the result is the
    // stop message.
    detachProcess();
    if (!output.isEmpty())
        QFile::remove(output);
    finish(tr("Slicing was stopped."));
}

void Slice3rGCodeConvert::finish(const QString& failure)
{
    if (ended)
        return;
    ended = true;
    running = false;
    ok = failure.isEmpty();
    error = failure;
    process->disconnect(this);
    QStringList messages;
    const QString rest = QString::fromUtf8(process->readAllStandardOutput());
    if (!rest.isEmpty())
        messages << rest;
    // errorOutput holds what gprocessExist already read; after a stop or start failure it is empty
    // and only the fresh read counts.
    const QString errors = QString::fromUtf8(errorOutput + process->readAllStandardError());
    if (!errors.isEmpty())
        messages << errors;
    if (listener)
        listener->progress(100, messages);
    emit runEnded(ok);
}
