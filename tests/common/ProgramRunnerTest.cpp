// Finding outside programs and running them with argument lists.
#include "QtPrinters.h"
#include "ProgramRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes a shell script that prints "bundled". Only the owner's read and write bits are set, plus
// execute when asked, so the locator's test for an executable file can be checked both ways.
bool writeScript(const QString& path, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\necho bundled\n");
    file.close();
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        mode |= QFile::ExeOwner;
    return file.setPermissions(mode);
}

const QString sh = "/bin/sh";

} // namespace

TEST(ProgramLocator, BundledThenSystemThenNothing)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/";
    ASSERT_TRUE(writeScript(dir + "tool", true));
    ASSERT_TRUE(writeScript(dir + "plain", false));
    ASSERT_TRUE(writeScript(dir + "winonly.exe", true));
    ASSERT_TRUE(QDir().mkpath(dir + "folder"));
    const QString systemSh = QStandardPaths::findExecutable("sh");
    ASSERT_FALSE(systemSh.isEmpty());
    struct Case {
        const char* base;
        const char* system;
        QString expected;
    };
    // The locator takes the base name in the given folder if it is an executable file, then the
    // system name found on the search path, and otherwise returns empty. A file without execute
    // permission, a folder or a file that exists only with ".exe" is passed over.
    const Case cases[] = {
        {"tool", "sh", dir + "tool"},              // bundled wins
        {"tool", "", dir + "tool"},
        {"plain", "sh", systemSh},                 // bundled but not executable
        {"plain", "", ""},
        {"missing", "sh", systemSh},               // system fallback
        {"missing", "", ""},                       // none
        {"missing", "no-such-program-anywhere", ""},
        {"winonly", "", ""},                       // ".exe" is never added
        {"folder", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locateProgram(dir, c.base, c.system), c.expected) << c.base << " / " << c.system;
}

TEST(ProgramRunner, ExitCodeAndBothOutputs)
{
    // Exit code 3 is a normal exit but not a success, and standard output and standard error come
    // back separately.
    const ProgramResult r = runProgram(sh, {"-c", "echo out; echo err >&2; exit 3"}, QString(), 10000);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.normalExit);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.standardOutput, "out\n");
    EXPECT_EQ(r.standardError, "err\n");
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(runProgram(sh, {"-c", "exit 0"}, QString(), 10000).succeeded());
}

TEST(ProgramRunner, ArgumentsArriveAsTheyAre)
{
    // The script prints each argument after "sh", which becomes $0, in brackets, so seeing spaces,
    // a semicolon, $HOME, * and the empty string unchanged shows that no word splitting, expansion
    // or globbing happened.
    const ProgramResult r = runProgram(
        sh, {"-c", "printf '[%s]' \"$@\"", "sh", "a b; echo injected", "$HOME", "*", "", "x\"y"}, QString(), 10000);
    EXPECT_EQ(r.standardOutput, "[a b; echo injected][$HOME][*][][x\"y]");
}

TEST(ProgramRunner, WorkingFolderAndEnvironment)
{
    QTemporaryDir tmp;
    QProcessEnvironment env;
    env.insert("TOLVEX_PROBE", "value");
    const ProgramResult r = runProgram(sh, {"-c", "pwd; echo \"$TOLVEX_PROBE\""}, tmp.path(), 10000, env);
    // The expected folder is the canonical path, as the child reports its working folder with
    // links resolved.
    EXPECT_EQ(QString::fromUtf8(r.standardOutput), QDir(tmp.path()).canonicalPath() + "\nvalue\n");
}

TEST(ProgramRunner, OverTheLimitIsKilledAndReported)
{
    QElapsedTimer timer;
    timer.start();
    // With a 300 ms limit the 30-second sleep is killed. Output written before the kill still
    // comes back, and the run counts as a timeout, not a normal exit.
    const ProgramResult r = runProgram(sh, {"-c", "echo started; exec sleep 30"}, QString(), 300);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.normalExit);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.standardOutput, "started\n");
}

TEST(ProgramRunner, MissingProgramIsNotStarted)
{
    // A program that cannot be started reports started as false and puts a reason in
    // standardError.
    const ProgramResult r = runProgram("/nonexistent/program", {}, QString(), 5000);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.succeeded());
    EXPECT_FALSE(r.standardError.isEmpty());
}
