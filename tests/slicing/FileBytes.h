#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for tests; an unreadable file reads as empty.
QByteArray readBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);
