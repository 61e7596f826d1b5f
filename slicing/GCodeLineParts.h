#pragma once

#include <cstddef>
#include <string_view>

// Allocation-free helpers for reading G-code lines. Numbers follow QString::toDouble:
// blanks around the text are allowed, anything else that is no number reads as 0, and
// so do NaN and infinity, which no G-code position or feed rate can be.
namespace GCodeLineParts {

// Splits at single blanks, keeping empty parts; fills at most maxParts views and
// returns the number of parts the whole line has.
std::size_t splitAtBlanks(std::string_view line, std::string_view* parts, std::size_t maxParts);

// The text with every `drop` character removed, read as a double (0 when no number).
double numberWithout(std::string_view text, char drop);

// The text read as a decimal integer (0 when it is not one).
long integerValue(std::string_view text);

// Feed rate of an estimate part: the part without "F", or, when it holds ";", the rest
// without ";" read as a decimal integer (so "F1800;" gives 1800, "F12.5;" 0).
double feedRate(std::string_view part);

inline bool beginsWith(std::string_view text, char c)
{
    return !text.empty() && text.front() == c;
}

} // namespace GCodeLineParts
