#pragma once

#include <QByteArray>

// {"axes":[[...]]}: a profile whose objects and arrays nest `depth` levels deep.
inline QByteArray nestedJson(int depth)
{
    const int arrays = depth - 1;
    return "{\"axes\":" + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}";
}
