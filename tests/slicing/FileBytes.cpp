/*
 * Reads a whole file into memory and writes a whole byte array over a file, for test setup and
 * checks.
 */
#include "FileBytes.h"

#include <QFile>

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Success needs the open and a write of every byte; a short write reports false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
