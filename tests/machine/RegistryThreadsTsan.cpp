// Built with ThreadSanitizer: the printer thread's and the GUI thread's uses of the
// registry at the same time. Any report fails the run.
#include "Folders.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

// Returns 2 when setup fails and 0 when both threads finish. The GUI thread aborts on a wrong
// lookup, and ThreadSanitizer reports fail the run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tree;
    if (!tree.isValid())
        return 2;
    std::error_code error;
    // The error_code overload reports a failed copy instead of throwing.
    std::filesystem::copy(TOLVEX_TEST_APP_DIR "/machine", tree.path().toStdString() + "/machine",
                          std::filesystem::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the machine folder: %s\n", error.message().c_str());
        return 2;
    }
    // Set before the registry's first use, so every lookup below reads the copied tree.
    setAppDirPathForTesting(tree.path());

    MachineConfigRegistry* registry = MachineConfigRegistry::instance();
    const std::pair<QString, QString> types[] = {
        {"Vorn Solo", ""}, {"Vorn Duo", ""}, {"Vorn Duo 17", ""},
        {"Vorn Max", "Vorn Max 17"}, {"Vorn Max", "Vorn Max Duo"}, {"Vorn Mini", ""}};
    // Two types are known before the threads start; the GUI thread loads the others
    // while the printer thread walks the map.
    if (!registry->configFor("Vorn Solo") || !registry->configFor("Vorn Duo"))
        return 2;
    std::atomic<int> ready{0};
    // A simple barrier: each thread counts itself in and spins until both have arrived, so their
    // loops overlap from the start.
    auto startTogether = [&ready] {
        ++ready;
        while (ready < 2)
            std::this_thread::yield();
    };

    // Each loop stops after 400 rounds or 3 seconds, whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    constexpr int rounds = 400;
    std::atomic<long> intervals{0};
    std::thread printer([&] {
        startTogether();
        // The last id matches no shipped type, so selection without a match is also exercised.
        const std::pair<int, int> printers[] = {{0xD314, 1}, {0xD414, 2}, {0xE314, 1}, {0xE414, 2}, {0x1234, 1}};
        for (int i = 0; i < rounds && std::chrono::steady_clock::now() < deadline; ++i) {
            const auto& p = printers[i % 5];
            registry->selectByPid(p.first, p.second);
            // The sum keeps the reads of the current config in use, and it is printed at the end.
            if (MachineConfig* current = registry->current())
                intervals += current->pauseToCancelInterval() + current->pid() % 2 + current->isDual();
        }
    });
    std::thread gui([&] {
        startTogether();
        for (int i = 0; i < rounds && std::chrono::steady_clock::now() < deadline; ++i) {
            // The +2 offset starts the GUI thread on a type that was not preloaded. For i = 0 that
            // is types[2].
            const auto& t = types[(i + 2) % 6];
            const QString type = t.second.isEmpty() ? t.first : t.second;
            registry->setCurrentType(type);
            MachineConfig* config = t.second.isEmpty() ? registry->configFor(type) : registry->configFor(t.first, type);
            // A null result, or a config of another type, fails the run at once.
            if (!config || config->typeName() != type)
                std::abort();
        }
    });
    printer.join();
    gui.join();
    std::printf("registry threads done (%ld)\n", intervals.load());
    return 0;
}
