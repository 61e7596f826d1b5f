#pragma once

#include <QString>

// One private temporary folder per process ("Tolvex-XXXXXX", mode 0700, under
// QDir::tempPath(), or TMPDIR as given when that names no folder), created on first use
// from any thread and removed at exit. While the process lives it holds an exclusive
// flock on the folder's lock file ".lock" (not inherited by programs it starts), so a
// later run can tell a folder left by a program that ended without its stop from the
// folder of one still running.
// "" when it cannot be created, with error naming the folder it was to be made in and
// why ("no temporary folder could be made in /tmp: Permission denied"); the next call
// tries again.
QString privateTempDirPath(QString* error = nullptr);

// The name of the lock file in every private folder.
extern const char* const kPrivateTempLockName;

// A fixed name in the private folder ("OnlinePrint.gcode", "vuviduvuri_new.config",
// "versionInfo.json"); "" with error as privateTempDirPath's.
QString privateTempFilePath(const QString& name, QString* error = nullptr);

// Creates a new empty file in the private folder from a pattern holding one "%d"
// ("Tolvex_%d.stl", "modes_%d.zarth"). The file is created exclusively; a name that
// exists takes the next number. Returns its path, or "" on failure with error set (the
// folder's, or "path: reason" of the file that could not be made).
QString createPrivateTempFile(const QString& pattern, QString* error = nullptr);

// Removes the private folders of earlier runs in that same folder that no longer run:
// real folders (no symbolic links) named "Tolvex-XXXXXX", owned by this user, holding the
// lock file, whose lock can be taken. Folders without the lock file (of older versions,
// or one being made) and those of running programs stay. Returns how many were removed.
int removeStalePrivateTempDirs();
