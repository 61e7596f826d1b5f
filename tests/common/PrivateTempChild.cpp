// A short-lived process: several threads ask for the private folder at once, a file is
// made in it, and the folder's path is printed before the process ends.
//
// With "hold" it prints the folder's path, then the pid of a "sleep" started as a plain
// QProcess and of one started as a GroupedProcess, and stays until it is killed.
#include "GroupedProcess.h"
#include "PrivateTemp.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int hold()
{
    const QString path = privateTempDirPath();
    if (path.isEmpty())
        return 3;
    QProcess plain;
    plain.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    GroupedProcess grouped;
    grouped.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    if (!plain.waitForStarted(10000) || !grouped.waitForStarted(10000))
        return 5;
    std::printf("%s\n%lld\n%lld\n", qUtf8Printable(path), plain.processId(), grouped.processId());
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("hold"))
        return hold();
    std::vector<QString> seen(8);
    std::vector<std::thread> threads;
    for (auto& path : seen)
        threads.emplace_back([&path] { path = privateTempDirPath(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& path : seen) {
        if (path != seen.front() || path.isEmpty())
            return 3;
    }
    if (createPrivateTempFile("child_%d.stl").isEmpty())
        return 4;
    std::printf("%s\n", qUtf8Printable(seen.front()));
    return 0;
}
