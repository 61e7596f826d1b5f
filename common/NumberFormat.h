#pragma once

#include <QString>
#include <string>

// printf's %g with six significant digits, always with "." whatever the process
// locale. Every number written into JSON, G-code, ini files and labels goes through it.
std::string formatGStd(double value);
QString formatG(double value);

// A number shown to the user: the user's locale decides the decimal sign ("2,5" in
// German), never with group separators; for the interface only, never for files.
QString formatShown(double value, char format, int precision);
