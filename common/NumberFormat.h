#pragma once

#include <QString>
#include <string>

// printf's %g with six significant digits, always with "." whatever the process
// locale. Every number written into JSON, G-code, ini files and labels goes through it.
std::string formatGStd(double value);
QString formatG(double value);
