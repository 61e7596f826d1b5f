#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Finds an outside program: dir + baseName when that is an executable regular file,
// else systemName on PATH when given, else "".
QString locateProgram(const QString& dir, const QString& baseName, const QString& systemName = QString());

struct ProgramResult {
    bool started = false;
    bool normalExit = false; // false after a crash or the time limit
    bool timedOut = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool succeeded() const { return started && normalExit && exitCode == 0; }
};

// Runs a program with an argument list (never a shell string) and waits for it; a
// run past timeoutMs is ended with all it started and reported. environment, when not empty, replaces
// the process environment.
ProgramResult runProgram(const QString& program, const QStringList& arguments, const QString& workingDir,
                         int timeoutMs, const QProcessEnvironment& environment = QProcessEnvironment());
