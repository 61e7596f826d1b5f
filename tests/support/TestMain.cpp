// Shared main of the GoogleTest programs: a private HOME and temporary folder per
// process, the offscreen platform unless a test asks for another, the program's
// settings store, then a QApplication.
#include "SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string makeProcessFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolvex-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void setEnv(const char* name, const std::string& value)
{
    setenv(name, value.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM") || !*std::getenv("QT_QPA_PLATFORM"))
        setEnv("QT_QPA_PLATFORM", "offscreen");
    const std::string root = makeProcessFolder();
    const std::string home = root + "/home";
    const std::string runtime = root + "/runtime";
    const std::string tmp = root + "/tmp";
    mkdir(home.c_str(), 0700);
    mkdir((home + "/.config").c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    mkdir(tmp.c_str(), 0700);
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + "/.config");
    setEnv("XDG_RUNTIME_DIR", runtime);
    setEnv("TMPDIR", tmp);

    ::testing::InitGoogleTest(&argc, argv);
    SettingsStore::install(); // the program's settings store
    int result;
    {
        QApplication::setOrganizationName("harlund");
        QApplication::setApplicationName("Tolvex");
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!std::getenv("TOLVEX_KEEP_TEST_FOLDER"))
        QDir(QString::fromStdString(root)).removeRecursively();
    return result;
}
