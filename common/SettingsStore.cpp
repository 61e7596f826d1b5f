#include "SettingsStore.h"

#include "PrivateTemp.h"

#include <QDebug>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

QMutex stateMutex;
// Files whose last read failed: their keys are unknown, so writing would drop them.
QSet<QString> unreadFiles;
QString lastWriteError;
std::atomic<unsigned> scratchNumber{0};
std::atomic<bool> warned{false};

QString fileNameOf(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file ? file->fileName() : QString();
}

bool failWrite(const QString& why)
{
    QMutexLocker lock(&stateMutex);
    lastWriteError = why;
    return false;
}

// A new name in the private temporary folder. Never one used before: Qt caches a
// settings file's content by its name.
QString scratchPath()
{
    return privateTempFilePath(QStringLiteral("settings-%1.ini").arg(scratchNumber++));
}

// Qt's INI parser on an open file, read through a name of its own: the file's own name
// would wait for the lock its reader holds, and a copy would need room on a disk that
// may be full. The name is a new symbolic link to the descriptor, which takes no data
// block; without the private folder it is the descriptor's own name.
bool parseIni(const QIODevice& device, QSettings::SettingsMap& map)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    if (!file || file->handle() < 0)
        return false;
    const QString descriptor = QStringLiteral("/proc/self/fd/%1").arg(file->handle());
    // A name that leads nowhere would read as an empty file, whose keys a write would drop.
    if (!QFileInfo(descriptor).isFile())
        return false;
    const QString link = scratchPath();
    const bool linked = !link.isEmpty() && QFile::link(descriptor, link);
    bool ok;
    {
        // Keys of a damaged file that the parser still read are kept, as Qt's own format does.
        QSettings ini(linked ? link : descriptor, QSettings::IniFormat);
        const QStringList keys = ini.allKeys();
        for (const QString& key : keys)
            map.insert(key, ini.value(key));
        ok = ini.status() != QSettings::AccessError;
    }
    if (linked)
        QFile::remove(link);
    return ok;
}

// The map as Qt's INI writer puts it. Its file may have been cut short unreported (the
// fault this store avoids), so the text must end its last line and give back every key.
bool iniText(const QSettings::SettingsMap& map, QByteArray& text)
{
    text.clear();
    if (map.isEmpty())
        return true;
    const QString scratch = scratchPath();
    if (scratch.isEmpty())
        return false;
    bool ok;
    {
        QSettings ini(scratch, QSettings::IniFormat);
        for (auto i = map.constBegin(); i != map.constEnd(); ++i)
            ini.setValue(i.key(), i.value());
        ini.sync();
        ok = ini.status() == QSettings::NoError;
    }
    QFile file(scratch);
    QSettings::SettingsMap again;
    ok = ok && file.open(QIODevice::ReadOnly);
    if (ok) {
        text = file.readAll();
        ok = text.endsWith('\n') && parseIni(file, again) && again.keys() == map.keys();
    }
    file.close();
    QFile::remove(scratch);
    QFile::remove(scratch + QStringLiteral(".lock"));
    return ok;
}

QString whyNotStored(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (info.exists() && !info.isReadable())
        return QStringLiteral("it cannot be read");
    const QFileInfo folder(info.absolutePath());
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.filePath());
    if (folder.exists() && !folder.isWritable())
        return QStringLiteral("its folder cannot be written");
    if (info.exists() && !info.isWritable())
        return QStringLiteral("it cannot be written");
    QMutexLocker lock(&stateMutex);
    return lastWriteError.isEmpty() ? QStringLiteral("the write failed") : lastWriteError;
}

} // namespace

namespace SettingsStore {

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const bool ok = parseIni(device, map);
    QMutexLocker lock(&stateMutex);
    if (ok)
        unreadFiles.remove(fileNameOf(device));
    else
        unreadFiles.insert(fileNameOf(device));
    return ok;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    {
        QMutexLocker lock(&stateMutex);
        if (unreadFiles.contains(fileNameOf(device))) {
            lastWriteError = QStringLiteral("it could not be read, so it is not written over");
            return false;
        }
    }
    QByteArray text;
    if (!iniText(map, text))
        return failWrite(QStringLiteral("the settings text could not be made in the private temporary folder"));
    auto* file = qobject_cast<QFileDevice*>(&device);
    // Qt writes through a buffer whose last part fails unreported in its commit; flushing
    // here makes every byte's failure ours to report.
    if (device.write(text) != text.size() || (file && !file->flush()))
        return failWrite(device.errorString());
    if (file && ::fsync(file->handle()) != 0 && errno != EINVAL)
        return failWrite(qt_error_string(errno));
    return true;
}

void install()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("conf"), readIni, writeIni);
    QSettings::setDefaultFormat(format);
}

bool sync(QSettings& settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    if (!warned.exchange(true))
        qWarning().noquote() << "settings not stored in" << settings.fileName() << "-"
                             << whyNotStored(settings.fileName());
    return false;
}

} // namespace SettingsStore
