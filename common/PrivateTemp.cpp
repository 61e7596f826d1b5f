#include "PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>

namespace {

std::unique_ptr<QTemporaryDir>& privateDir()
{
    static std::unique_ptr<QTemporaryDir> dir; // destroyed, and so removed, at exit
    return dir;
}

std::atomic<unsigned> nextNumber{0};

} // namespace

QString privateTempDirPath()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/Tolvex-XXXXXX");
        if (dir->isValid())
            privateDir() = std::move(dir);
        std::random_device seed;
        nextNumber = seed() % 100000;
    });
    if (!privateDir())
        return QString();
    return QDir::cleanPath(privateDir()->path()) + '/';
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
