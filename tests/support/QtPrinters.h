#pragma once

#include <QPair>
#include <QString>
#include <ostream>

// Readable gtest output for Qt values.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

template <class A, class B> void PrintTo(const QPair<A, B>& pair, std::ostream* os)
{
    *os << '(' << ::testing::PrintToString(pair.first) << ", " << ::testing::PrintToString(pair.second) << ')';
}
