// The private folder's lock and the removal of the folders of ended runs, with child
// processes that hold a folder of their own.
#include "ProcessState.h"
#include "QtPrinters.h"
#include "PrivateTemp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A child in "hold" mode: its folder and the pids of its plain and its grouped sleep.
struct Holder {
    QProcess process;
    QString folder;
    pid_t plainSleep = 0;
    pid_t groupedSleep = 0;

    bool start()
    {
        process.start(PRIVATE_TEMP_CHILD, {QStringLiteral("hold")});
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        while (lines.size() < 3 && clock.elapsed() < 20000) {
            if (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
            else if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
                break;
        }
        if (lines.size() < 3)
            return false;
        folder = QDir::cleanPath(lines.at(0));
        plainSleep = lines.at(1).toInt();
        groupedSleep = lines.at(2).toInt();
        return !folder.isEmpty() && plainSleep > 0 && groupedSleep > 0;
    }
    void killOutright()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
    ~Holder()
    {
        if (plainSleep > 0)
            ::kill(plainSleep, SIGKILL);
        if (groupedSleep > 0)
            ::kill(groupedSleep, SIGKILL);
        if (process.state() != QProcess::NotRunning)
            killOutright();
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }
};

// A folder that looks like an ended run's: the lock file is there and nobody holds it.
QString makeEndedRunFolder(const QString& name)
{
    const QString path = QDir::tempPath() + '/' + name;
    if (!QDir().mkpath(path))
        return QString();
    QFile lock(path + '/' + QLatin1String(kPrivateTempLockName));
    QFile content(path + "/OnlinePrint.gcode");
    if (!lock.open(QIODevice::WriteOnly) || !content.open(QIODevice::WriteOnly))
        return QString();
    content.write("G1 X1\n");
    return path;
}

bool lockIsHeld(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + '/' + QLatin1String(kPrivateTempLockName)).constData(),
                          O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

TEST(PrivateTempLock, TheFolderOfARunningProgramIsLockedUnderItsFinalName)
{
    const QString own = QDir::cleanPath(privateTempDirPath());
    ASSERT_FALSE(own.isEmpty());
    EXPECT_TRUE(lockIsHeld(own));
    Holder holder;
    ASSERT_TRUE(holder.start());
    EXPECT_TRUE(lockIsHeld(holder.folder));
    // Only the final name: the temporary one the lock was made under is gone.
    EXPECT_EQ(QDir(holder.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QLatin1String(kPrivateTempLockName)});
}

// The folder of a killed program goes at the next start; the lock is not inherited by the
// programs it started, so one of them that lives on does not keep its folder. The program it
// ran as a GroupedProcess ends with it.
TEST(PrivateTempLock, AKilledProgramsFolderGoesAndItsGroupedChildEnds)
{
    Holder holder;
    ASSERT_TRUE(holder.start());
    EXPECT_EQ(removeStalePrivateTempDirs(), 0);
    EXPECT_TRUE(QFileInfo(holder.folder).isDir()) << "the folder of a running program was removed";

    holder.killOutright();
    EXPECT_TRUE(waitUntilEnded(holder.groupedSleep, 5000)) << "the grouped child outlived its parent";
    EXPECT_TRUE(processRunning(holder.plainSleep));
    EXPECT_EQ(removeStalePrivateTempDirs(), 1);
    EXPECT_FALSE(QFileInfo::exists(holder.folder));
    EXPECT_TRUE(QFileInfo(QDir::cleanPath(privateTempDirPath())).isDir());
}

TEST(PrivateTempLock, OnlyUnlockedFoldersOfThisUserWithTheLockFileGo)
{
    const QString base = QDir::tempPath() + '/';
    const QString ended = makeEndedRunFolder("Tolvex-Ab3dE9");
    ASSERT_FALSE(ended.isEmpty());
    // Left alone: no lock file (an older version, or one being made) ...
    ASSERT_TRUE(QDir().mkpath(base + "Tolvex-noLock"));
    // ... names of another form ...
    for (const char* name : {"Tolvex-abc", "Tolvex-abcdefg", "tolvex-abcdef", "Other-abcdef"})
        ASSERT_FALSE(makeEndedRunFolder(name).isEmpty());
    // ... a symbolic link to an ended run's folder, and a lock file that is one ...
    const QString target = makeEndedRunFolder("target-of-link");
    ASSERT_TRUE(QFile::link(target, base + "Tolvex-Linked"));
    const QString linkedLock = makeEndedRunFolder("Tolvex-LnLock");
    ASSERT_TRUE(QFile::remove(linkedLock + "/.lock"));
    ASSERT_TRUE(QFile::link(target + "/.lock", linkedLock + "/.lock"));
    // ... a plain file of the folders' name ...
    QFile plain(base + "Tolvex-plain1");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // ... and, where the test may give it away, a folder of another user.
    const bool asRoot = ::geteuid() == 0;
    const QString foreign = makeEndedRunFolder("Tolvex-Foreig");
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }

    EXPECT_EQ(removeStalePrivateTempDirs(), asRoot ? 1 : 2);
    EXPECT_FALSE(QFileInfo::exists(ended));
    for (const char* name : {"Tolvex-noLock", "Tolvex-abc", "Tolvex-abcdefg", "tolvex-abcdef", "Other-abcdef",
                             "Tolvex-LnLock", "Tolvex-plain1"})
        EXPECT_TRUE(QFileInfo::exists(base + name)) << name;
    EXPECT_TRUE(QFileInfo(base + "Tolvex-Linked").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + "/OnlinePrint.gcode"));
    EXPECT_EQ(QFileInfo::exists(foreign), asRoot);
}

// A temporary folder that cannot be used is named with the system's reason, and the
// next use tries again (the user may have made room or the folder meanwhile).
TEST(PrivateTemp, AnUnusableTemporaryFolderIsNamedWithWhyAndTriedAgain)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QFile plain(work.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString tmpdir;
        const char* why;
        bool madeLater;
    } cases[] = {
        {work.path() + "/missing", "No such file or directory", true},
        {work.path() + "/plain", "Not a directory", false},
        // Not even root may make a folder there.
        {"/proc", "No such file or directory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir.toStdString());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", c.tmpdir);
        child.setProcessEnvironment(environment);
        child.start(PRIVATE_TEMP_CHILD, {QStringLiteral("unusable")});
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        ASSERT_GE(lines.size(), 4);
        const QString error = QString("no temporary folder could be made in %1: %2").arg(c.tmpdir, c.why);
        EXPECT_EQ(lines.at(0), error);
        EXPECT_EQ(lines.at(1), error);
        if (c.madeLater) {
            EXPECT_TRUE(lines.at(2).startsWith(c.tmpdir + "/Tolvex-")) << lines.at(2).toStdString();
            EXPECT_TRUE(lines.at(3).startsWith(lines.at(2) + "a_")) << lines.at(3).toStdString();
        } else {
            EXPECT_EQ(lines.at(2), "");
        }
    }
}
