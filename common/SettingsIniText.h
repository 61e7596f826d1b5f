#pragma once

#include <QByteArray>
#include <QSettings>

// Qt's INI text in memory, as Qt 5.15's IniFormat reads and writes its files on Linux:
// keys case sensitive, no INI codec set. Tolvex.conf has always been this text, so the
// stored files stay readable both ways. No file and no QSettings on a file is involved.
namespace SettingsIniText {

// Adds the keys of an INI text to map ("section/key" as QSettings names them; a later
// line of the same key wins), each value as Qt's reader makes it: a QString, a
// QStringList for an unquoted comma, or what an @ByteArray, @Rect, @Variant … form holds.
// False where Qt's reader reports a format error (a line without '=', a section without
// ']'); map then holds every key Qt reads from such a text too.
bool parse(const QByteArray& text, QSettings::SettingsMap& map);

// The text Qt's IniFormat writer puts in a new file holding map: [General] first, then
// the sections by name, the keys by name in each, '\n' line ends. Empty for an empty map.
QByteArray compose(const QSettings::SettingsMap& map);

} // namespace SettingsIniText
