#include "SettingsStore.h"

#include "SettingsIniText.h"

#include <QDebug>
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

// Every byte of the device; false when a read fails on the way, as an unreadable file.
bool readAll(QIODevice& device, QByteArray& bytes)
{
    char block[16384];
    for (;;) {
        const qint64 got = device.read(block, sizeof block);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(block, int(got));
    }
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
    QByteArray text;
    const bool ok = readAll(device, text);
    // A format error is no reason to drop the file's keys: Qt's own format keeps those it
    // reads, and a write then puts them back without the damaged lines.
    if (ok)
        SettingsIniText::parse(text, map);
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
    const QByteArray text = SettingsIniText::compose(map);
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
