#pragma once

#include <QByteArray>
#include <initializer_list>

// Bytes written as a list of numbers, e.g. bytes({0xD5, 0x01, 0x00}).
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}
