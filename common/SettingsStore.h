#pragma once

#include <QSettings>

// The user settings store, Tolvex.conf, in Qt's INI text as ever, written so that a
// failed write (a full disk) leaves the last good file: Qt's own format hands its last
// buffered bytes to the disk only in a commit that does not report their failure. The
// text is made and read in memory (SettingsIniText), so the store needs no more than
// its own folder.
namespace SettingsStore {

// Registers the store's format ("conf", Qt's INI text) and makes it the default of every
// QSettings made from here on; call before the first one.
void install();

// Syncs settings; false, and one warning per run naming the file and why, when they
// could not be stored. The program goes on with the values it holds.
bool sync(QSettings& settings);

// The format's two functions. readIni reads an open file and gives its keys as Qt's INI
// reader does; false when the file cannot be read (its keys are then unknown and writeIni
// refuses to write over it). writeIni puts the keys as Qt's INI writer does and hands
// every byte to the disk; false when any failed, which keeps Qt from replacing the old
// file, with the system's reason for the warning of sync.
bool readIni(QIODevice& device, QSettings::SettingsMap& map);
bool writeIni(QIODevice& device, const QSettings::SettingsMap& map);

} // namespace SettingsStore
