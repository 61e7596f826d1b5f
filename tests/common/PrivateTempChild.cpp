// A short-lived process: several threads ask for the private folder at once, a file is
// made in it, and the folder's path is printed before the process ends.
#include "PrivateTemp.h"

#include <QCoreApplication>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
