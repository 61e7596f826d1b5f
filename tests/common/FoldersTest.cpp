// The application's folders under an override, and their trace.
#include "QtPrinters.h"
#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Filled by collect while it is installed as the Qt message handler.
QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

struct AppDirOverride {
    // An empty path clears the override, which the destructor relies on.
    explicit AppDirOverride(const QString& path) { setAppDirPathForTesting(path); }
    ~AppDirOverride() { setAppDirPathForTesting(QString()); }
};

} // namespace

TEST(Folders, DerivedFromTheApplicationFolder)
{
    AppDirOverride app("/t/x/../app");
    // The override is cleaned, so "/t/x/../app" becomes "/t/app/" with one trailing slash.
    EXPECT_EQ(appDirPath(), "/t/app/");
    // Each folder helper is paired with its expected path. The help folder depends on the system
    // locale name.
    const std::pair<QString (*)(), QString> cases[] = {
        {mediaDirPath, "/t/app/media/"},
        {examplesDirPath, "/t/app/examples/"},
        {helpDirPath, "/t/app/media/help/" + QLocale::system().name() + "/"},
        {machineDirPath, "/t/app/machine/"},
        {gpxTemplateDirPath, "/t/app/tools/gpx/ConfigsTemplate/"},
        {gpxDirPath, "/t/app/tools/gpx/Win_32/"},
        {mixToolDirPath, "/t/app/tools/mix_tools/Win7_32/"},
        {meshFixDirPath, "/t/app/tools/meshfix/Win7_32/"},
        {slicerDirPath, "/t/app/tools/slicer/"},
        {slicerProgramDirPath, "/t/app/tools/slicer/zazirizaza/Win7_32/"},
        {slicerConfigDirPath, "/t/app/tools/slicer/zazirizaza/Configs/"},
        {slic3rDirPath, "/t/app/tools/slicer/slic3r/"},
        {slic3rProgramDirPath, "/t/app/tools/slicer/slic3r/Windows/Slic3r/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.first(), c.second);
}

TEST(Folders, OneTrailingSlashWhateverTheOverrideLooksLike)
{
    // Repeated slashes, "." and ".." are collapsed, the root stays "/", and "/t/app/.." becomes
    // "/t/".
    const std::pair<const char*, const char*> cases[] = {
        {"/t/app", "/t/app/"}, {"/t/app/", "/t/app/"}, {"/t/app///", "/t/app/"}, {"//t//./app", "/t/app/"},
        {"/", "/"}, {"/t/app/..", "/t/"}};
    for (const auto& c : cases) {
        AppDirOverride app(c.first);
        EXPECT_EQ(appDirPath(), c.second) << c.first;
        EXPECT_EQ(machineDirPath(), QString(c.second) + "machine/") << c.first;
    }
    AppDirOverride relative("rel/app");
    // A relative override is resolved against the current directory.
    EXPECT_EQ(appDirPath(), QDir::cleanPath(QDir::currentPath() + "/rel/app") + "/");
}

TEST(Folders, OverrideRestoresTheProgramFolder)
{
    const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath()) + "/";
    {
        AppDirOverride app("/t/app");
        EXPECT_EQ(appDirPath(), "/t/app/");
    }
    // Once the override goes out of scope, the path is the program's own folder again.
    EXPECT_EQ(appDirPath(), program);
}

TEST(Folders, TheHelpersTraceTheirResult)
{
    AppDirOverride app("/t/x/../app");
    messages.clear();
    // The handler is installed only around the two calls and restored before the checks.
    QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString media = mediaDirPath();
    const QString help = helpDirPath();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(messages.contains("mediaDirPath: /t/app/media/")) << messages.join('|').toStdString();
    EXPECT_TRUE(messages.contains("helpDirPath: " + help)) << messages.join('|').toStdString();
    // Under the de_DE runs the help folder is the German one.
    if (qgetenv("TOLVEX_EXPECT_LOCALE") == "de_DE") {
        EXPECT_EQ(help, "/t/app/media/help/de_DE/");
    }
}

TEST(Folders, UserDataLiterallyUnderHome)
{
    // The path is built literally from the home folder, with a Windows-style layout on every
    // platform.
    EXPECT_EQ(userDataDirPath(), QDir::homePath() + "/AppData/Local/Tolvex/");
    EXPECT_EQ(profilesDirPath(), QDir::homePath() + "/AppData/Local/Tolvex/Profiles/");
    // The user-data override is cleaned in the same way, and an empty string restores the default.
    setUserDataDirPathForTesting("/u/x/../data");
    EXPECT_EQ(userDataDirPath(), "/u/data/");
    EXPECT_EQ(profilesDirPath(), "/u/data/Profiles/");
    setUserDataDirPathForTesting(QString());
    EXPECT_EQ(userDataDirPath(), QDir::homePath() + "/AppData/Local/Tolvex/");
}
