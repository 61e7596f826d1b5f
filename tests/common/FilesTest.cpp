// Atomic writes and the private temporary folder.
#include "QtPrinters.h"
#include "AtomicWrite.h"
#include "PrivateTemp.h"
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

TEST(AtomicWrite, ReplacesTheFileWholly)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/profile.json";
    ASSERT_TRUE(writeFileAtomically(path, "first version, rather long"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readAll(path), "second");
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(readAll(path), "");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"profile.json"});
}

TEST(AtomicWrite, FailureBelowARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFileAtomically(dir.path() + "/plain", "x"));
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.path() + "/plain/child.json", "data", &error));
    EXPECT_TRUE(error.contains("plain/child.json")) << error.toStdString();
    EXPECT_EQ(filesIn(dir.path()), QStringList{"plain"});
}

// A write that fails half-way (here: the file size limit) must leave the old file
// whole and no temporary file behind. Works as root too.
TEST(AtomicWrite, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/profile.json";
    ASSERT_TRUE(writeFileAtomically(path, "the good profile"));

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = writeFileAtomically(path, QByteArray(1024 * 1024, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), "the good profile");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"profile.json"});
}

// What a replaced file keeps and where the new content goes, as the writers had it.
TEST(AtomicWrite, KeepsTheModeFollowsLinksAndRefusesFolders)
{
    QTemporaryDir dir;
    const QString kept = dir.path() + "/kept.stl";
    ASSERT_TRUE(writeFileAtomically(kept, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(kept, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The link stays a link; the file it names gets the content, also one still to come.
    const QString link = dir.path() + "/link.stl";
    ASSERT_TRUE(QFile::link("kept.stl", link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(kept), "through the link");
    const QString dangling = dir.path() + "/dangling.stl";
    ASSERT_TRUE(QFile::link("later.stl", dangling));
    ASSERT_TRUE(writeFileAtomically(dangling, "made"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readAll(dir.path() + "/later.stl"), "made");

    const mode_t mask = ::umask(022);
    ASSERT_TRUE(writeFileAtomically(dir.path() + "/fresh.stl", "x"));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/fresh.stl").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ASSERT_TRUE(QDir().mkpath(dir.path() + "/folder.stl"));
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.path() + "/folder.stl", "x", &error));
    EXPECT_EQ(error, dir.path() + "/folder.stl: Is a directory");
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{"dangling.stl", "folder.stl", "fresh.stl", "kept.stl", "later.stl", "link.stl"}));
}

TEST(PrivateTemp, OnePrivateFolderUnderTmpdir)
{
    const QString dir = privateTempDirPath();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(dir.endsWith('/'));
    const QFileInfo folder(QDir::cleanPath(dir));
    EXPECT_EQ(folder.path(), QDir::cleanPath(qEnvironmentVariable("TMPDIR")));
    EXPECT_TRUE(folder.fileName().startsWith("Tolvex-"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(privateTempDirPath(), dir);
    EXPECT_EQ(privateTempFilePath("OnlinePrint.gcode"), dir + "OnlinePrint.gcode");
}

TEST(PrivateTemp, NumberedFilesNeverReuseAName)
{
    const QRegularExpression numbered("clash_(\\d+)\\.stl$");
    const QString first = createPrivateTempFile("clash_%d.stl");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first).isFile());
    const auto match = numbered.match(first);
    ASSERT_TRUE(match.hasMatch()) << first.toStdString();
    const long n = match.captured(1).toLong();
    // Someone else's files at the next two numbers.
    const QString dir = privateTempDirPath();
    for (long taken : {n + 1, n + 2}) {
        QFile other(dir + QString("clash_%1.stl").arg(taken));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    const QString next = createPrivateTempFile("clash_%d.stl");
    EXPECT_EQ(next, dir + QString("clash_%1.stl").arg(n + 3));
    EXPECT_EQ(readAll(dir + QString("clash_%1.stl").arg(n + 1)), "someone else's");
    EXPECT_EQ(readAll(dir + QString("clash_%1.stl").arg(n + 2)), "someone else's");
    EXPECT_EQ(readAll(next), "");
}

TEST(PrivateTemp, AChildProcessFolderIsGoneAfterItEnds)
{
    const ProgramResult child = runProgram(PRIVATE_TEMP_CHILD, {}, QString(), 20000);
    ASSERT_TRUE(child.succeeded()) << child.exitCode << child.standardError.toStdString();
    const QString path = QString::fromUtf8(child.standardOutput).trimmed();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(QDir::cleanPath(qEnvironmentVariable("TMPDIR")) + "/Tolvex-")) << path.toStdString();
    EXPECT_NE(path, privateTempDirPath());
    EXPECT_FALSE(QFileInfo::exists(path));
}
