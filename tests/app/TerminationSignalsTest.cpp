// SIGTERM, SIGINT and SIGHUP as a Qt signal from the event loop.
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

sighandler_t dispositionOf(int number)
{
    struct sigaction current {};
    sigaction(number, nullptr, &current);
    return current.sa_handler;
}

// Runs the event loop until count reports arrived, or gives up after ten seconds.
bool waitForReports(QSignalSpy& spy, int count)
{
    QElapsedTimer clock;
    clock.start();
    while (spy.count() < count && clock.elapsed() < 10000)
        spy.wait(100);
    return spy.count() >= count;
}

} // namespace

// Each signal, also one sent again and again, is reported with its number and the process
// lives on; the dispositions come back when the object goes.
TEST(TerminationSignals, EachSignalIsReportedFromTheEventLoop)
{
    const auto before = dispositionOf(SIGTERM);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.install());
        EXPECT_EQ(TerminationSignals::handledSignals(), (QVector<int>{SIGTERM, SIGINT, SIGHUP}));
        QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
        QVector<int> sent;
        for (int number : {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGTERM}) {
            ASSERT_EQ(::kill(::getpid(), number), 0);
            sent << number;
        }
        EXPECT_EQ(spy.count(), 0) << "reported outside the event loop";
        ASSERT_TRUE(waitForReports(spy, sent.size()));
        QVector<int> reported;
        for (const QList<QVariant>& report : spy)
            reported << report.at(0).toInt();
        EXPECT_EQ(reported, sent);
    }
    EXPECT_EQ(dispositionOf(SIGTERM), before);
}

TEST(TerminationSignals, OneObjectHoldsTheHandlers)
{
    TerminationSignals first;
    ASSERT_TRUE(first.install());
    TerminationSignals second;
    EXPECT_FALSE(second.install());
    EXPECT_FALSE(first.install());
}

// Started with nohup, a program keeps ignoring SIGHUP.
TEST(TerminationSignals, AnIgnoredSignalStaysIgnored)
{
    const auto saved = std::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.install());
        EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
        EXPECT_NE(dispositionOf(SIGTERM), SIG_DFL);
        QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
        ::kill(::getpid(), SIGHUP);
        // The pipe keeps order: a SIGHUP reported would come before this marker.
        ::kill(::getpid(), SIGTERM);
        ASSERT_TRUE(waitForReports(spy, 1));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.first().at(0).toInt(), SIGTERM);
    }
    EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, saved);
}

// A child between fork and exec runs our handlers too: a signal to it ends it as the signal
// would, and never reaches our pipe as a request to end this program.
TEST(TerminationSignals, AForkedChildDiesOfTheSignalInstead)
{
    TerminationSignals termination;
    ASSERT_TRUE(termination.install());
    QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::kill(::getpid(), SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    // The pipe keeps order: a report from the child would come before this marker's.
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(waitForReports(spy, 1));
    EXPECT_EQ(spy.count(), 1);
}
