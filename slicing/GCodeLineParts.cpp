/*
 * Reads the fields of G-code lines without allocating. splitAtBlanks cuts a line into string views
 * into the caller's text. The number readers trim blanks, drop a leading '+' and parse with
 * std::from_chars, giving 0 for anything that is not one whole finite number. numberWithout and
 * feedRate first strip a letter by copying into a 128-byte stack buffer, so a part longer than
 * that reads as 0.
 */
#include "GCodeLineParts.h"

#include <charconv>
#include <cmath>

namespace GCodeLineParts {

namespace {

bool isBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

double parseDouble(std::string_view text)
{
    text = trimmed(text);
    // std::from_chars does not accept a leading '+', so it is removed here: " +3.5 " reads as 3.5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return 0;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be the number: "3.5mm" stops early and gives 0, and "inf" or
    // "nan" parse but fail isfinite, also giving 0.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return 0;
    return value;
}

// Copies text without `drop` into buf; false when it does not fit.
bool copyWithout(std::string_view text, char drop, char* buf, std::size_t size, std::size_t& length)
{
    length = 0;
    for (char c : text) {
        if (c == drop)
            continue;
        // Only kept characters use room, so a part may be longer than size if enough of it is
        // dropped.
        if (length == size)
            return false;
        buf[length++] = c;
    }
    return true;
}

} // namespace

// Only ' ' splits, and tabs stay inside parts. The count keeps rising past maxParts so callers can
// test how many parts the line really has: "a  b" gives "a", "", "b" and 3.
std::size_t splitAtBlanks(std::string_view line, std::string_view* parts, std::size_t maxParts)
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t blank = line.find(' ', start);
        std::string_view part = line.substr(start, blank == std::string_view::npos ? std::string_view::npos
                                                                                 : blank - start);
        if (count < maxParts)
            parts[count] = part;
        ++count;
        if (blank == std::string_view::npos)
            return count;
        start = blank + 1;
    }
}

double numberWithout(std::string_view text, char drop)
{
    // Without the letter present the text is read in place with no copy. With it, every occurrence
    // goes: "X1X2" with drop 'X' reads 12.
    if (text.find(drop) == std::string_view::npos)
        return parseDouble(text);
    char buf[128];
    std::size_t length = 0;
    if (!copyWithout(text, drop, buf, sizeof buf, length))
        return 0;
    return parseDouble(std::string_view(buf, length));
}

long integerValue(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return 0;
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12.5" stops at '.', so end is short of the text and the result is 0.
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

double feedRate(std::string_view part)
{
    char buf[128];
    std::size_t length = 0;
    if (!copyWithout(part, 'F', buf, sizeof buf, length))
        return 0;
    std::string_view rest(buf, length);
    if (rest.find(';') == std::string_view::npos)
        return parseDouble(rest);
    char digits[128];
    std::size_t digitLength = 0;
    // The result can be ignored: rest fits in 128 bytes, and removing characters only shortens it.
    copyWithout(rest, ';', digits, sizeof digits, digitLength);
    return static_cast<double>(integerValue(std::string_view(digits, digitLength)));
}

} // namespace GCodeLineParts
