#pragma once

#include <QSettings>

// The user settings store, Tolvex.conf, in Qt's INI text as ever, written so that a
// failed write (a full disk) leaves the last good file: Qt's own format hands its last
// buffered bytes to the disk only in a commit that does not report their failure.
namespace SettingsStore {

// Registers the store's format ("conf", parsed and written by Qt's INI code) and makes
// it the default of every QSettings made from here on; call before the first one.
void install();

// Syncs settings; false, and one warning per run naming the file and why, when they
// could not be stored. The program goes on with the values it holds.
bool sync(QSettings& settings);

// The format's two functions. readIni parses an open file with Qt's INI reader; false
// when it cannot (the file's keys are then unknown and writeIni refuses to write over
// it). writeIni puts the keys as Qt's INI writer does and hands every byte to the disk;
// false when any failed, which keeps Qt from replacing the old file.
bool readIni(QIODevice& device, QSettings::SettingsMap& map);
bool writeIni(QIODevice& device, const QSettings::SettingsMap& map);

} // namespace SettingsStore
