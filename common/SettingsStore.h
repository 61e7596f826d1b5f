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

} // namespace SettingsStore
