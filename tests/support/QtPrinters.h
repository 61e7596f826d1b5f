/*
 * Lets GoogleTest show Qt strings, byte arrays, string lists and pairs as quoted text in failure
 * messages. Pairs print each side through PrintToString, so Qt values inside them use these
 * overloads too.
 */
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable Qt values in GoogleTest failure messages.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QStringList& value, std::ostream* os)
{
    *os << '[' << value.join("\", \"").prepend('"').append('"').toStdString() << ']';
}
template <class A, class B> void PrintTo(const QPair<A, B>& pair, std::ostream* os)
{
    *os << '(' << ::testing::PrintToString(pair.first) << ", " << ::testing::PrintToString(pair.second) << ')';
}
