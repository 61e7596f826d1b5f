#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path through an AtomicFileWriter: a new file beside it, synced and
// renamed over it, never the file itself. On failure returns false, sets error
// ("path: reason") and leaves the old file as it was.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
