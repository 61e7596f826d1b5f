// Outside programs ended with everything they started, and their temporary folders.
#include "ProcessState.h"
#include "QtPrinters.h"
#include "GroupedProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// The next line the program prints, without its end; waits up to ten seconds for it.
QByteArray firstLine(GroupedProcess& process)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < 10000)
        process.waitForReadyRead(100);
    return process.readLine().trimmed();
}

// The first line the program prints: here the pid of what it started.
pid_t firstLinePid(GroupedProcess& process)
{
    return static_cast<pid_t>(firstLine(process).toInt());
}

const QString sh = QStringLiteral("/bin/sh");

} // namespace

// SIGTERM first; what is left when the program has ended gets SIGKILL, and so does all of it
// after the grace. Either way all of it has ended within two seconds.
TEST(GroupedProcess, EndGroupEndsTheProgramAndAllItStarted)
{
    const int graceMs = 300;
    struct Case {
        const char* what;
        const char* script;
        bool needsKill;
    };
    const Case cases[] = {
        {"a child that ends on SIGTERM", "sleep 60 & echo $!; wait", false},
        // The child names itself once its trap is set, so the signal never comes before it.
        {"a child that ignores SIGTERM", "sh -c 'trap \"\" TERM; echo $$; exec sleep 60' & wait", false},
        {"a leader that ignores SIGTERM", "trap '' TERM; sleep 60 & echo $!; wait; wait", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupedProcess process;
        process.start(sh, {"-c", c.script});
        ASSERT_TRUE(process.waitForStarted(10000));
        const pid_t leader = static_cast<pid_t>(process.processId());
        const pid_t child = firstLinePid(process);
        ASSERT_GT(child, 0);
        EXPECT_EQ(process.groupId(), leader);
        EXPECT_EQ(::getpgid(child), leader);

        QElapsedTimer clock;
        clock.start();
        process.endGroup(graceMs);
        EXPECT_TRUE(waitUntilEnded(child, 2000));
        EXPECT_EQ(process.state(), QProcess::NotRunning);
        EXPECT_LT(clock.elapsed(), 2000);
        if (c.needsKill) {
            EXPECT_GE(clock.elapsed(), graceMs);
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        }
        ::kill(child, SIGKILL);
    }
}

TEST(GroupedProcess, EndedRightAfterItsStart)
{
    for (int i = 0; i < 20; ++i) {
        GroupedProcess process;
        process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        process.endGroup(300);
        EXPECT_EQ(process.state(), QProcess::NotRunning) << i;
    }
}

// A program whose leader exits leaves nothing running behind it.
TEST(GroupedProcess, WhatTheLeaderLeftRunningEndsWithIt)
{
    GroupedProcess process;
    process.start(sh, {"-c", "sleep 60 & echo $!"});
    ASSERT_TRUE(process.waitForStarted(10000));
    const pid_t stray = firstLinePid(process);
    ASSERT_GT(stray, 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_TRUE(waitUntilEnded(stray, 2000));
    ::kill(stray, SIGKILL);
}

TEST(GroupedProcess, ParentGroupStaysInOurs)
{
    GroupedProcess process(GroupedProcess::ParentGroup);
    process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(process.waitForStarted(10000));
    EXPECT_EQ(::getpgid(static_cast<pid_t>(process.processId())), ::getpgrp());
    EXPECT_EQ(process.groupId(), 0);
    process.endGroup(300);
    EXPECT_EQ(process.state(), QProcess::NotRunning);
}

// The run's TMPDIR goes when the run is over: after its exit, after endGroup() and with the
// object.
TEST(GroupedProcess, TheTemporaryFolderGoesWithTheRun)
{
    QTemporaryDir base;
    enum End { Exit, EndGroup, Destruction };
    for (End end : {Exit, EndGroup, Destruction}) {
        SCOPED_TRACE(end);
        const QString folder = base.path() + QStringLiteral("/run-%1").arg(end);
        ASSERT_TRUE(QDir().mkpath(folder));
        auto process = std::make_unique<GroupedProcess>();
        process->setTemporaryFolder(folder + '/');
        EXPECT_EQ(process->temporaryFolder(), folder + '/');
        const QString script = end == Exit ? "echo \"$TMPDIR\"; echo data > \"$TMPDIR/file\""
                                           : "echo \"$TMPDIR\"; echo data > \"$TMPDIR/file\"; exec sleep 60";
        process->start(sh, {"-c", script});
        ASSERT_TRUE(process->waitForStarted(10000));
        EXPECT_EQ(QString::fromUtf8(firstLine(*process)), folder);
        if (end == Exit)
            ASSERT_TRUE(process->waitForFinished(10000));
        else if (end == EndGroup)
            process->endGroup(300);
        else
            process.reset();
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

TEST(GroupedProcess, GroupsOfNoProcessDoNotLive)
{
    EXPECT_FALSE(processGroupLives(0));
    EXPECT_TRUE(processGroupLives(::getpgrp()));
    GroupedProcess process;
    process.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(process.waitForStarted(10000));
    const pid_t ended = static_cast<pid_t>(process.processId());
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.groupId(), 0);
    EXPECT_FALSE(processGroupLives(ended));
}
