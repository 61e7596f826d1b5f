// A short-lived process: several threads ask for the private folder at once, a file is
// made in it, and the folder's path is printed before the process ends.
//
// With "hold" it prints the folder's path, then the pid of a "sleep" started as a plain
// QProcess and of one started as a GroupedProcess, and stays until it is killed.
//
// With "unusable" it prints why the folder and a file in it could not be made, then makes
// TMPDIR and prints the folder the next try gives.
#include "GroupedProcess.h"
#include "PrivateTemp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// Four lines: the folder's error, the file's error, then after TMPDIR was made the
// folder and the file of the next try.
int unusable()
{
    QString folderError;
    QString fileError;
    const bool none = privateTempDirPath(&folderError).isEmpty() && createPrivateTempFile("a_%d.stl", &fileError).isEmpty();
    QDir().mkpath(QFile::decodeName(qgetenv("TMPDIR")));
    const QString folder = privateTempDirPath();
    const QString file = createPrivateTempFile("a_%d.stl");
    std::printf("%s\n%s\n%s\n%s\n", qUtf8Printable(folderError), qUtf8Printable(fileError), qUtf8Printable(folder),
                qUtf8Printable(file));
    return none ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("hold"))
        return hold();
    if (app.arguments().value(1) == QLatin1String("unusable"))
        return unusable();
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
