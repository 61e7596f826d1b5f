#pragma once

#include <QByteArray>
#include <QString>

// What an outside program's end says about why it failed.

// The last non-empty line it wrote on its error output, where a program says what it
// refused; "" when it wrote nothing.
QString lastErrorLine(const QByteArray& output);

// Why a process that did not exit normally ended; exitCode is QProcess's, which holds
// the signal's number ("it was ended by signal 9 (Killed)").
QString crashReason(int exitCode);
