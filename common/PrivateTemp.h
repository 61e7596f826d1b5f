#pragma once

#include <QString>

// One private temporary folder per process ("Tolvex-XXXXXX", mode 0700, under
// QDir::tempPath()), created on first use from any thread and removed at exit.
// "" when it cannot be created.
QString privateTempDirPath();

// A fixed name in the private folder ("OnlinePrint.gcode", "vuviduvuri_new.config",
// "versionInfo.json").
QString privateTempFilePath(const QString& name);

// Creates a new empty file in the private folder from a pattern holding one "%d"
// ("Tolvex_%d.stl", "modes_%d.zarth"). The file is created exclusively; a name that
// exists takes the next number. Returns its path, or "" on failure.
QString createPrivateTempFile(const QString& pattern);
