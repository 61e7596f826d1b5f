#include "PrivateTemp.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kPrivateTempLockName = ".lock";

namespace {

// Removes a private folder with its lock file last, so that a folder never lies there
// unlocked with its lock file but half its content.
void removeFolderLockLast(const QString& path)
{
    QDir folder(path);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == QLatin1String(kPrivateTempLockName))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QFile::remove(folder.filePath(QLatin1String(kPrivateTempLockName)));
    folder.rmdir(path);
}

// The locked lock file: made under a temporary name and renamed, so that the final name
// is never seen unlocked while this process lives. -1 on failure.
int lockFolder(const QString& path)
{
    QByteArray pattern = QFile::encodeName(path + QStringLiteral("/.lock-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    const QByteArray final = QFile::encodeName(path + '/' + QLatin1String(kPrivateTempLockName));
    if (::flock(fd, LOCK_EX) != 0 || ::rename(pattern.constData(), final.constData()) != 0) {
        ::unlink(pattern.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

struct PrivateFolder {
    QString path; // clean, without a trailing "/"
    int lockFd = -1;

    ~PrivateFolder()
    {
        removeFolderLockLast(path);
        if (lockFd >= 0)
            ::close(lockFd);
    }
};

std::unique_ptr<PrivateFolder>& privateFolder()
{
    static std::unique_ptr<PrivateFolder> folder; // destroyed, and so removed, at exit
    return folder;
}

std::atomic<unsigned> nextNumber{0};

} // namespace

QString privateTempDirPath()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QTemporaryDir dir(QDir::tempPath() + "/Tolvex-XXXXXX");
        if (dir.isValid()) {
            dir.setAutoRemove(false);
            auto folder = std::make_unique<PrivateFolder>();
            folder->path = QDir::cleanPath(dir.path());
            folder->lockFd = lockFolder(folder->path);
            if (folder->lockFd < 0)
                qWarning().noquote() << "private temporary folder" << folder->path
                                     << "has no lock; a later run cannot tell whether it is in use";
            privateFolder() = std::move(folder);
        }
        std::random_device seed;
        nextNumber = seed() % 100000;
    });
    if (!privateFolder())
        return QString();
    return privateFolder()->path + '/';
}

QString privateTempFilePath(const QString& name)
{
    QString dir = privateTempDirPath();
    return dir.isEmpty() ? QString() : dir + name;
}

QString createPrivateTempFile(const QString& pattern)
{
    QString dir = privateTempDirPath();
    if (dir.isEmpty())
        return QString();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString name = pattern;
        name.replace(QLatin1String("%d"), QString::number(nextNumber++));
        QFile file(dir + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!file.exists())
            return QString(); // not a clash: the folder is unusable
    }
    return QString();
}

int removeStalePrivateTempDirs()
{
    static const QRegularExpression folderName(QStringLiteral("^Tolvex-[A-Za-z0-9]{6}$"));
    const QDir base(QDir::tempPath());
    const QStringList names = base.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (!folderName.match(name).hasMatch())
            continue;
        const QString path = base.filePath(name);
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        const QByteArray lockPath = QFile::encodeName(path + '/' + QLatin1String(kPrivateTempLockName));
        const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat lockInfo {};
        // The lock held while the folder goes, so two starting programs do not both work on it.
        if (::fstat(fd, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) && lockInfo.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            qDebug().noquote() << "removing the private temporary folder of an ended run:" << path;
            removeFolderLockLast(path);
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}
