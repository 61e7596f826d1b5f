#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path through a temporary file renamed over it, never directly.
// On failure returns false, sets error and leaves the old file as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
