#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Under TOLVEX_EXPECT_LOCALE=de_DE (the de_DE runs) the C library must really print a
// decimal comma, or those runs would prove nothing.
inline std::string expectedLocaleProblem()
{
    const char* expected = std::getenv("TOLVEX_EXPECT_LOCALE");
    if (!expected || std::strcmp(expected, "de_DE") != 0)
        return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%g", 12.5);
    return std::strcmp(text, "12,5") == 0 ? std::string() : std::string("C library prints ") + text;
}
