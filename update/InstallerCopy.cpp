/*
 * Makes a private, read-only copy of an installer file inside a new mode-0700 folder below the
 * cache's "installers" folder, and clears such folders left by earlier runs. make() opens the
 * source, creates the folder through QTemporaryDir, creates the copy exclusively and streams the
 * bytes in 1 MiB reads up to a byte cap, leaving the copy open for the caller. The QTemporaryDir
 * deletes its folder when this object dies unless keep() has turned that off.
 */
#include "InstallerCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

InstallerCopy::InstallerCopy() = default;

InstallerCopy::~InstallerCopy()
{
    // The copy is closed explicitly before any member is destroyed, so the file is no longer open
    // when the QTemporaryDir removes its folder.
    copy.close();
}

QString InstallerCopy::copiesFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/installers");
}

void InstallerCopy::removeEarlier()
{
    const QString folder = copiesFolder();
    if (folder.isEmpty())
        return;
    const QDir copies(folder);
    // A link is not followed: what it points to is not ours to remove.
    for (const QString& name : copies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        QDir(copies.filePath(name)).removeRecursively();
}

InstallerCopy::Status InstallerCopy::make(const QString& sourcePath, qint64 maxBytes)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return SourceUnreadable;
    const QString folder = copiesFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return CopyFailed;
    // mkdtemp: a new folder, mode 0700.
    dir = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/XXXXXX"));
    if (!dir->isValid())
        return CopyFailed;
    copy.setFileName(dir->filePath(QFileInfo(sourcePath).fileName()));
    // NewOnly makes the open fail if any file of that name already exists, so the copy is always a
    // file created here.
    if (!copy.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return CopyFailed;

    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0)
            return SourceUnreadable;
        if (n == 0)
            break;
        // Written as a subtraction so the sum cannot overflow: with maxBytes 10 and total 8, a
        // read of 3 exceeds the 2 left and fails before those bytes are written, while a file of
        // exactly maxBytes is copied.
        if (n > maxBytes - total)
            return SourceTooLarge;
        total += n;
        if (copy.write(buffer.constData(), n) != n)
            return CopyFailed;
    }
    // The data is flushed before the permission drops to owner-read; the handle opened ReadWrite
    // stays open for the caller to read.
    if (!copy.flush() || !copy.setPermissions(QFileDevice::ReadOwner))
        return CopyFailed;
    return Copied;
}

void InstallerCopy::keep()
{
    if (dir)
        dir->setAutoRemove(false);
}
