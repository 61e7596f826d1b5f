#include "PrivateTemp.h"

#include <QCoreApplication>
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

#include <cerrno>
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

// The folder the private folders go in. QDir::tempPath() is "" when TMPDIR names no
// folder (it resolves the name), and a folder made in "" would land in "/"; the name is
// then kept as given, so making the folder fails and says where.
QString temporaryBasePath()
{
    const QString resolved = QDir::tempPath();
    if (!resolved.isEmpty())
        return resolved;
    const QString named = QFile::decodeName(qgetenv("TMPDIR"));
    return QDir::cleanPath(named.isEmpty() ? QStringLiteral("/tmp") : named);
}

} // namespace

QString privateTempDirPath(QString* error)
{
    static std::once_flag seeded;
    std::call_once(seeded, [] { nextNumber = std::random_device()() % 100000; });
    static std::mutex mutex;
    static QString failure;
    std::lock_guard<std::mutex> lock(mutex);
    // Made again on the next use after a failure: the user may have made room meanwhile.
    if (!privateFolder()) {
        const QString base = temporaryBasePath();
        QTemporaryDir dir(base + "/Tolvex-XXXXXX");
        if (dir.isValid()) {
            dir.setAutoRemove(false);
            auto folder = std::make_unique<PrivateFolder>();
            folder->path = QDir::cleanPath(dir.path());
            folder->lockFd = lockFolder(folder->path);
            if (folder->lockFd < 0)
                qWarning().noquote() << "private temporary folder" << folder->path
                                     << "has no lock; a later run cannot tell whether it is in use";
            privateFolder() = std::move(folder);
        } else {
            failure = QCoreApplication::translate("PrivateTemp", "no temporary folder could be made in %1: %2")
                          .arg(QDir::toNativeSeparators(base), dir.errorString());
        }
    }
    if (!privateFolder()) {
        if (error)
            *error = failure;
        return QString();
    }
    return privateFolder()->path + '/';
}

QString privateTempFilePath(const QString& name, QString* error)
{
    QString dir = privateTempDirPath(error);
    return dir.isEmpty() ? QString() : dir + name;
}

QString createPrivateTempFile(const QString& pattern, QString* error)
{
    QString dir = privateTempDirPath(error);
    if (dir.isEmpty())
        return QString();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString name = pattern;
        name.replace(QLatin1String("%d"), QString::number(nextNumber++));
        QFile file(dir + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!file.exists()) {
            // Not a clash: the folder is unusable.
            if (error)
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            return QString();
        }
    }
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir + pattern), qt_error_string(EEXIST));
    return QString();
}

int removeStalePrivateTempDirs()
{
    static const QRegularExpression folderName(QStringLiteral("^Tolvex-[A-Za-z0-9]{6}$"));
    const QDir base(temporaryBasePath());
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
