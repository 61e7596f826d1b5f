// The stand-in slicer ended while its Slic3r slices: it ends Slic3r, removes its own
// temporary folder and writes no output; killed outright, its Slic3r still ends.
#include "ProcessState.h"
#include "StandinPaths.h"
#include "TempAppTree.h"
#include "TestBundle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

// A tall cylinder of many thin facets: Slic3r needs many seconds for it.
QByteArray fineCylinderStl(int segments, int rings, double height, double radius)
{
    QByteArray stl(80, ' ');
    QByteArray facets;
    int count = 0;
    auto point = [&](int i, int j) {
        const double a = 2 * M_PI * (i % segments) / segments;
        return std::array<float, 3>{float(radius * std::cos(a) + radius), float(radius * std::sin(a) + radius),
                                    float(height * j / rings)};
    };
    auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
        char bytes[50] = {};
        const std::array<float, 3> corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            for (int axis = 0; axis < 3; ++axis)
                qToLittleEndian(corners[k][axis], bytes + 12 + 12 * k + 4 * axis);
        }
        facets.append(bytes, 50);
        ++count;
    };
    const std::array<float, 3> bottom{float(radius), float(radius), 0};
    const std::array<float, 3> top{float(radius), float(radius), float(height)};
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < rings; ++j) {
            add(point(i, j), point(i + 1, j), point(i + 1, j + 1));
            add(point(i, j), point(i + 1, j + 1), point(i, j + 1));
        }
        add(bottom, point(i + 1, 0), point(i, 0));
        add(top, point(i, rings), point(i + 1, rings));
    }
    char n[4];
    qToLittleEndian(quint32(count), n);
    return stl + QByteArray(n, 4) + facets;
}

// The child of parent named slic3r, or 0.
pid_t slic3rChildOf(pid_t parent)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        ProcStat stat;
        const pid_t pid = static_cast<pid_t>(entry.toInt());
        if (pid > 0 && readProcStat(pid, &stat) && stat.parent == parent && stat.name.contains("slic3r"))
            return pid;
    }
    return 0;
}

} // namespace

TEST(StandinStop, ASignalEndsSlic3rTheFolderAndTheOutput)
{
    const QString program = standin();
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    QTemporaryDir dir;
    const QString bundle = dir.path() + "/fine.zarth";
    ASSERT_TRUE(writeTestBundle(bundle, {{"fine.stl", fineCylinderStl(1000, 20, 150, 20), translation(0, 0, 0),
                                          "plastic A"}}));
    const QString profile = shippedProfile();
    // Killed outright, it cannot clean up; its Slic3r still gets SIGTERM through the death signal.
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(number);
        const QString runTemp = dir.path() + QStringLiteral("/run-%1").arg(number);
        ASSERT_TRUE(QDir().mkpath(runTemp));
        const QString output = dir.path() + "/out.gcode";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", runTemp);
        QProcess standin;
        standin.setProcessEnvironment(env);
        standin.start(program, {"-j", "-o", output, "-c", profile, bundle});
        ASSERT_TRUE(standin.waitForStarted(10000));
        const pid_t standinPid = static_cast<pid_t>(standin.processId());
        // Once Slic3r has reported its first stage it is silent for a while: a Slic3r left
        // behind would not end at once of a write to its dead parent's pipe.
        QElapsedTimer clock;
        clock.start();
        QByteArray progress;
        // 0 started, 5 bundle read, 10 Slic3r started, then its first stage.
        while (progress.count('\n') < 4 && clock.elapsed() < 60000
               && standin.state() == QProcess::Running) {
            standin.waitForReadyRead(50);
            progress += standin.readAllStandardOutput();
        }
        const pid_t slic3r = slic3rChildOf(standinPid);
        ASSERT_GT(slic3r, 0) << progress.toStdString() << standin.readAllStandardError().toStdString();
        EXPECT_EQ(QDir(runTemp).entryList({"zazirizaza-*"}, QDir::Dirs).size(), 1);

        clock.restart();
        ::kill(standinPid, number);
        ASSERT_TRUE(standin.waitForFinished(5000));
        EXPECT_TRUE(waitUntilEnded(slic3r, 2000 - clock.elapsed())) << "Slic3r outlived the stand-in";
        EXPECT_LT(clock.elapsed(), 2000);
        ::kill(slic3r, SIGKILL);
        EXPECT_FALSE(QFileInfo::exists(output));
        if (number == SIGKILL)
            continue;
        EXPECT_EQ(standin.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(standin.exitCode(), 128 + number);
        EXPECT_TRUE(QDir(runTemp).isEmpty()) << QDir(runTemp).entryList().join(' ').toStdString();
    }
}
