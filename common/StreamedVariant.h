#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QVariant>

// A QVariant in QDataStream's form (the @Variant and @DateTime values of Qt's INI text),
// read and written as QVariant's own stream operators do, without the two ways a damaged
// value of a settings file ends the program in them.
namespace StreamedVariant {

// The value at the start of bytes, in a stream of the given version, as Qt reads it with
// memory enough: Qt makes room for as many items as a list's count claims before it reads
// one, and a count of more items than bytes are left asks for gigabytes. Lists nested more
// than 1000 deep, past what Qt's recursive reader goes on every stack, read as an invalid
// value.
QVariant read(QByteArray bytes, QDataStream::Version version);

// The value as Qt writes it in a stream of the given version. Qt ends the program on a
// QDateTime of a time zone it does not know (as a damaged one reads); that one is written
// under the zone name "?", which no zone has, and so reads back the same.
QByteArray write(const QVariant& value, QDataStream::Version version);

} // namespace StreamedVariant
