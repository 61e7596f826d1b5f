// The settings store's format: Qt's own INI text, a write whose last buffered bytes fail
// reports it, and two files that look alike are never read one for the other.
#include "FileBytes.h"
#include "QtPrinters.h"
#include "SettingsStore.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QSettings::SettingsMap sampleKeys()
{
    QSettings::SettingsMap map;
    map["recentFileList"] = QStringList{"/models/a b.stl", "/models/c,d.stl", "/models/e.stl"};
    map["slicer"] = "zazirizaza";
    map["layerHeight"] = 0.2;
    map["fanLayer"] = 4;
    map["doFanCommand"] = true;
    map["lastOpenDir"] = QString::fromUtf8("/home/jörg/Modelle");
    map["update/server"] = "http://127.0.0.1:8080/";
    map["General/odd"] = "a group named General";
    map["bytes"] = QByteArray("\0\x01\xff", 3);
    map["rect"] = QRect(1, 2, 3, 4);
    return map;
}

bool writeWithStore(const QString& path, const QSettings::SettingsMap& map)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && SettingsStore::writeIni(file, map);
}

QSettings::SettingsMap readWithStore(const QString& path, bool* ok = nullptr)
{
    QSettings::SettingsMap map;
    QFile file(path);
    const bool read = file.open(QIODevice::ReadOnly) && SettingsStore::readIni(file, map);
    if (ok)
        *ok = read;
    return map;
}

} // namespace

TEST(SettingsStore, WritesQtsIniTextAndReadsWhatQtReads)
{
    QTemporaryDir dir;
    const QSettings::SettingsMap map = sampleKeys();
    const QString native = dir.path() + "/native.ini";
    {
        QSettings qt(native, QSettings::IniFormat);
        for (auto i = map.constBegin(); i != map.constEnd(); ++i)
            qt.setValue(i.key(), i.value());
    }
    const QString ours = dir.path() + "/Tolvex.conf";
    ASSERT_TRUE(writeWithStore(ours, map));
    EXPECT_EQ(readBytes(ours), readBytes(native));

    bool ok = false;
    const QSettings::SettingsMap back = readWithStore(ours, &ok);
    ASSERT_TRUE(ok);
    QSettings qt(native, QSettings::IniFormat);
    EXPECT_EQ(back.keys(), qt.allKeys());
    for (const QString& key : qt.allKeys())
        EXPECT_EQ(back.value(key), qt.value(key)) << key.toStdString();
    EXPECT_EQ(back.value("rect").toRect(), QRect(1, 2, 3, 4));
    EXPECT_EQ(back.value("recentFileList").toStringList(), map.value("recentFileList").toStringList());
}

// Qt's own format loses the failure of its last buffered bytes in the commit; this one
// flushes them itself. /dev/full takes the buffer and fails its flush.
TEST(SettingsStore, AFailedFlushOfTheLastBytesIsReported)
{
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_FALSE(SettingsStore::writeIni(full, sampleKeys()));
}

// Qt keeps what it parsed of a file by the name it read it under; a name that a second
// file of the same size and time could take again would give back the first one's keys.
TEST(SettingsStore, FilesOfTheSameSizeAndTimeAreReadApart)
{
    QTemporaryDir dir;
    const QString first = dir.path() + "/first.conf";
    const QString second = dir.path() + "/second.conf";
    ASSERT_TRUE(writeWithStore(first, {{"slicer", "aaaa"}}));
    ASSERT_TRUE(writeWithStore(second, {{"slicer", "bbbb"}}));
    const timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
    for (const QString& path : {first, second})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, 0), 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(readWithStore(first).value("slicer"), "aaaa");
        EXPECT_EQ(readWithStore(second).value("slicer"), "bbbb");
    }
}
