/*
 * Opens, writes and commits in turn, stopping at the first failure, and prefixes the writer's
 * reason with the path.
 */
#include "AtomicWrite.h"

#include "AtomicFileWriter.h"

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFileWriter file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}
