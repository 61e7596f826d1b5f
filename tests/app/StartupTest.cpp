/*
 * Tests the startup helpers one at a time. They cover which translation file is picked for a
 * locale, the splash screen, how a window is clamped to a screen rectangle, when a missing display
 * is reported, the application identity, and the shutdown of the printer thread. Tests built on
 * ShellTest rely on its fixture and on the built application's media folder for a real .qm file.
 */
#include "ShellTestSupport.h"

#include "startup.h"

#include "VornMachine.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSplashScreen>
#include <QTest>
#include <QTranslator>
#include <clocale>
#include <cstdio>

TEST_F(ShellTest, ProgramTranslatorPrefersTheMostSpecificFile)
{
    // The one built German .qm is copied under each name a row lists, so only the file name
    // decides what loads.
    const QString built = TempAppTree::builtAppDir() + "media/tolvex_de.qm";
    ASSERT_TRUE(QFile::exists(built));
    struct Row {
        QStringList present;
        QString expected; // "" when nothing loads
    };
    // With locale de_DE the most specific name present wins: tolvex_de_DE.qm, then tolvex_de.qm,
    // then tolvex.qm. A file for another language such as tolvex_fr.qm, or an empty folder, loads
    // nothing.
    const Row rows[] = {
        {{"tolvex_de_DE.qm", "tolvex_de.qm", "tolvex.qm"}, "tolvex_de_DE.qm"},
        {{"tolvex_de.qm", "tolvex.qm"}, "tolvex_de.qm"},
        {{"tolvex.qm"}, "tolvex.qm"},
        {{"tolvex_fr.qm"}, ""},
        {{}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(qPrintable(row.present.join(",")));
        TempAppTree tree;
        QDir().mkpath(tree.path() + "media");
        for (const QString& name : row.present)
            ASSERT_TRUE(QFile::copy(built, tree.path() + "media/" + name));
        QTranslator translator;
        const bool loaded = installTranslator(translator, "tolvex_", "de_DE", tree.path() + "media/");
        EXPECT_EQ(loaded, !row.expected.isEmpty());
        if (loaded) {
            EXPECT_EQ(QFileInfo(translator.filePath()).fileName(), row.expected);
        }
        // Removed before the translator is destroyed at the end of the iteration, so the next row
        // starts with no translator from this one installed.
        QApplication::removeTranslator(&translator);
    }
}

TEST_F(ShellTest, InstalledTranslatorTranslatesTheMenus)
{
    QTranslator translator;
    ASSERT_TRUE(installTranslator(translator, "tolvex_", "de_DE", TempAppTree::builtAppDir() + "media/"));
    auto window = makeWindow();
    // The translator is removed once the window is built, yet the titles stay German, so the menus
    // were translated while the window was made. The window title stays untranslated.
    QApplication::removeTranslator(&translator);
    EXPECT_EQ(findMenu(window.get(), "menuFile")->title(), "Datei");
    EXPECT_EQ(findMenu(window.get(), "menuDevice")->title(), QString::fromUtf8("Gerät"));
    EXPECT_EQ(window->windowTitle(), "Tolvex");
}

TEST(Startup, SplashIsDisabledAndSurvivesAClick)
{
    QSplashScreen* splash = createSplash();
    EXPECT_FALSE(splash->pixmap().isNull());
    EXPECT_EQ(splash->pixmap().size(), QSize(600, 360));
    EXPECT_FALSE(splash->isEnabled());
    EXPECT_TRUE(splash->isVisible());
    // The splash is disabled, so a click must not close or hide it.
    QTest::mouseClick(splash, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(splash->isVisible());
    delete splash;
}

TEST(Startup, WindowIsSizedToTheScreen)
{
    QWidget window;
    // The size and the maximum come from the given screen, and the minimum is 640x480. Later
    // resizes are clamped into that range, so 3000x2000 becomes 1920x1080 and 100x100 becomes
    // 640x480.
    sizeToScreen(&window, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(window.size(), QSize(1920, 1080));
    EXPECT_EQ(window.maximumSize(), QSize(1920, 1080));
    EXPECT_EQ(window.minimumSize(), QSize(640, 480));
    window.resize(3000, 2000);
    EXPECT_EQ(window.size(), QSize(1920, 1080));
    window.resize(100, 100);
    EXPECT_EQ(window.size(), QSize(640, 480));
}

TEST(Startup, NoDisplayIsDetectedForXcbOnly)
{
    // DISPLAY is changed for the checks and put back at the end. A saved empty value is restored
    // as unset.
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    EXPECT_TRUE(displayMissing("xcb"));
    EXPECT_FALSE(displayMissing("offscreen"));
    qputenv("DISPLAY", ":93");
    EXPECT_FALSE(displayMissing("xcb"));
    if (saved.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", saved);
}

TEST(Startup, IdentityNamesTheSettingsStore)
{
    setApplicationIdentity();
    EXPECT_EQ(QApplication::organizationName(), "harlund");
    EXPECT_EQ(QApplication::organizationDomain(), "harlund.example");
    EXPECT_EQ(QApplication::applicationName(), "Tolvex");
    EXPECT_EQ(QApplication::applicationVersion(), "1.3.0.6");
}

TEST_F(ShellTest, StopSequenceLeavesNoPrinterBehind)
{
    // machineInstance is set by startPrinter and must be null again once shutDown returns.
    auto* window = new TestWindow();
    startPrinter(window);
    ASSERT_NE(machineInstance, nullptr);
    EXPECT_TRUE(machineInstance->thread.isRunning());
    shutDown(window, new QTranslator, new QTranslator);
    EXPECT_EQ(machineInstance, nullptr);
}
