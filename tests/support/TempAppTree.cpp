/*
 * Builds the per-test application folder. copyRecursively copies files and folders with their
 * modes, copyPart copies from the built application folder into the tree, and the constructor and
 * destructor set and clear the app folder path for tests.
 */
#include "TempAppTree.h"

#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool copyRecursively(const QString& from, const QString& to)
{
    QFileInfo info(from);
    if (info.isDir()) {
        if (!QDir().mkpath(to))
            return false;
        // Hidden entries are included, so dot files of a part are copied too.
        const auto entries = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& entry : entries) {
            if (!copyRecursively(from + '/' + entry, to + '/' + entry))
                return false;
        }
        return true;
    }
    if (!info.exists())
        return false;
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy does not overwrite an existing file, so any old copy is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    // Modes are copied so that programs in the tree stay executable.
    return QFile::setPermissions(to, info.permissions());
}

TempAppTree::TempAppTree(const QStringList& parts)
{
    for (const QString& part : parts)
        copyPart(part);
    // Set after the copies; copy failures in the constructor are ignored.
    setAppDirPathForTesting(dir.path());
}

TempAppTree::~TempAppTree()
{
    setAppDirPathForTesting(QString());
}

QString TempAppTree::path() const
{
    return QDir::cleanPath(dir.path()) + '/';
}

bool TempAppTree::copyPart(const QString& relative)
{
    return copyRecursively(builtAppDir() + relative, path() + relative);
}

bool TempAppTree::writeFile(const QString& relative, const QByteArray& bytes)
{
    const QString target = path() + relative;
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QString TempAppTree::builtAppDir()
{
    return QString::fromUtf8(TOLVEX_TEST_APP_DIR) + '/';
}
