// Atomic writes and the private temporary folder.
#include "QtPrinters.h"
#include "AtomicFileWriter.h"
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
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one compare alike.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir)
{
    // Hidden entries are listed too, so a leftover ".<name>.tmp…" file shows up in the folder
    // checks.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QByteArray repeated(const char* unit, int count)
{
    return QByteArray(unit).repeated(count);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    // Keeps the permission bits plus the setuid, setgid and sticky bits. A failed stat gives 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The new file beside a target is ".<name>.tmp<hex>", the name cut short only as far
// as the folder's 255 bytes need.
void expectNewFileFor(const QString& name, const QString& newFile)
{
    // captured(1) is the part of the name kept and captured(2) is the ".tmp" suffix. With an
    // 8-digit suffix (12 bytes), 1 + 242 + 12 = 255, so a 242-byte name fits whole and a 243-byte
    // one has to be cut.
    static const QRegularExpression shape("^\\.(.*)(\\.tmp[0-9a-f]{1,8})$");
    const auto match = shape.match(newFile);
    ASSERT_TRUE(match.hasMatch()) << newFile.toStdString();
    const QString kept = match.captured(1);
    EXPECT_TRUE(name.startsWith(kept)) << newFile.toStdString();
    if (kept != name) {
        // A cut must be as short as possible: keeping one more character would push the name past
        // 255 bytes.
        EXPECT_GT(QFile::encodeName("." + name.left(kept.size() + 1) + match.captured(2)).size(), 255)
            << newFile.toStdString();
    }
}

} // namespace

// An empty content also replaces the file, and only the target is left in the folder.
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

// The parent path is a regular file, so the write fails. The error names the target, and nothing
// new appears in the folder.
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
    // SIGXFSZ is ignored so that writing past the limit fails with EFBIG instead of ending the
    // test process.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // A 64 KiB limit against a 1 MiB write makes the write fail part-way through.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = writeFileAtomically(path, QByteArray(1024 * 1024, 'x'), &error);
    // The limit and the handler are restored before any check, so nothing after the write runs
    // under the small limit.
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
    // A 0640 mode set on the old file must still be there after it is replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(kept, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The link stays a link; the file it names gets the content, also one still to come.
    const QString link = dir.path() + "/link.stl";
    // The link target is relative, so it resolves inside dir to kept.stl.
    ASSERT_TRUE(QFile::link("kept.stl", link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(kept), "through the link");
    const QString dangling = dir.path() + "/dangling.stl";
    // A dangling link is written through as well: later.stl is created and the link stays a link.
    ASSERT_TRUE(QFile::link("later.stl", dangling));
    ASSERT_TRUE(writeFileAtomically(dangling, "made"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readAll(dir.path() + "/later.stl"), "made");

    // With umask 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(writeFileAtomically(dir.path() + "/fresh.stl", "x"));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/fresh.stl").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    ASSERT_TRUE(QDir().mkpath(dir.path() + "/folder.stl"));
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.path() + "/folder.stl", "x", &error));
    EXPECT_EQ(error, dir.path() + "/folder.stl: Is a directory");
    // Every file listed here was made on purpose, so no temporary file is left after any of the
    // writes.
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{"dangling.stl", "folder.stl", "fresh.stl", "kept.stl", "later.stl", "link.stl"}));
}

// The new file's name is longer than the target's, yet every name the folder takes is
// saved; a longer one fails at open, before any content is written.
TEST(AtomicWrite, NamesUpToTheFolderLimit)
{
    const struct {
        const char* label;
        // Each case is built so its UTF-8 byte count is exact: "x" plus 127 ö is 1 + 254 = 255
        // bytes, 51 × "€ö" is 51 × 5 = 255, and 128 ö is 256.
        QByteArray name; // UTF-8
        bool saved;
    } cases[] = {
        {"1 byte", "a", true},
        {"242 bytes", QByteArray(242, 'a'), true},
        {"243 bytes", QByteArray(243, 'a'), true},
        {"250 bytes", QByteArray(250, 'a'), true},
        {"254 bytes", QByteArray(254, 'a'), true},
        {"255 bytes", QByteArray(255, 'a'), true},
        {"255 bytes of ö", "x" + repeated("ö", 127), true},
        {"255 bytes, the cut inside a €", repeated("€ö", 51), true},
        {"256 bytes", QByteArray(256, 'a'), false},
        {"256 bytes in 128 characters", repeated("ö", 128), false},
    };
    QTemporaryDir sources;
    const QString source = sources.path() + "/model.stl";
    // The length is given explicitly so that the embedded NUL and the CRLF are part of the
    // content.
    const QByteArray copied("solid\0copied\r\n", 14);
    ASSERT_TRUE(writeFileAtomically(source, copied));
    // The table only means something on a file system whose name limit is 255 bytes.
    ASSERT_EQ(::pathconf(QFile::encodeName(sources.path()).constData(), _PC_NAME_MAX), 255);
    // The table counts the bytes of UTF-8 names.
    ASSERT_EQ(QFile::encodeName(QString::fromUtf8("ö€")), "ö€");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString name = QString::fromUtf8(c.name);
        const QString path = dir.path() + "/" + name;
        QString error;
        if (!c.saved) {
            // A name over the limit has to fail already at open, and it leaves the folder empty.
            AtomicFileWriter writer(path);
            EXPECT_FALSE(writer.open());
            EXPECT_EQ(writer.errorString(), "File name too long");
            EXPECT_FALSE(writeFileAtomically(path, "x", &error));
            EXPECT_EQ(error, path + ": File name too long");
            EXPECT_FALSE(copyFileAtomically(source, path, &error));
            EXPECT_EQ(error, path + ": File name too long");
            EXPECT_EQ(filesIn(dir.path()), QStringList());
            continue;
        }
        // Inside a lambda, a failing ASSERT returns only from the lambda. The writer is destroyed
        // before the file is read below.
        [&] {
            AtomicFileWriter writer(path);
            ASSERT_TRUE(writer.open()) << writer.errorString().toStdString();
            // While the writer is open, the folder holds just the new file, because the target
            // does not exist yet.
            const QStringList during = filesIn(dir.path());
            ASSERT_EQ(during.size(), 1);
            expectNewFileFor(name, during.first());
            ASSERT_TRUE(writer.write("written") && writer.commit()) << writer.errorString().toStdString();
        }();
        EXPECT_EQ(readAll(path), "written");
        EXPECT_EQ(filesIn(dir.path()), QStringList{name});

        ::chmod(QFile::encodeName(path).constData(), 0640);
        EXPECT_TRUE(writeFileAtomically(path, "replaced", &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), "replaced");
        EXPECT_TRUE(copyFileAtomically(source, path, &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), copied);
        EXPECT_EQ(modeOf(path), 0640u);
        EXPECT_EQ(filesIn(dir.path()), QStringList{name});
    }
}

TEST(PrivateTemp, OnePrivateFolderUnderTmpdir)
{
    // The folder is expected right under TMPDIR, named Tolvex-…, with mode 0700. Repeated calls
    // return the same path.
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
    // %d is replaced by a number, and the file is created at once.
    const QString first = createPrivateTempFile("clash_%d.stl");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first).isFile());
    const auto match = numbered.match(first);
    ASSERT_TRUE(match.hasMatch()) << first.toStdString();
    const long n = match.captured(1).toLong();
    // Someone else's files at the next two numbers.
    const QString dir = privateTempDirPath();
    // Files created at the next two numbers by other code must be skipped, so the next call takes
    // n + 3 and leaves those files as they are.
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
    // The child process prints its own private folder. That folder must differ from this process's
    // folder and be gone once the child has exited.
    const ProgramResult child = runProgram(PRIVATE_TEMP_CHILD, {}, QString(), 20000);
    ASSERT_TRUE(child.succeeded()) << child.exitCode << child.standardError.toStdString();
    const QString path = QString::fromUtf8(child.standardOutput).trimmed();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(QDir::cleanPath(qEnvironmentVariable("TMPDIR")) + "/Tolvex-")) << path.toStdString();
    EXPECT_NE(path, privateTempDirPath());
    EXPECT_FALSE(QFileInfo::exists(path));
}
