#include "Folders.h"
#include "MainWindow.h"
#include "PrivateTemp.h"
#include "SettingsStore.h"
#include "TerminationSignals.h"
#include "X11Support.h"
#include "serialports.h"
#include "startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QSplashScreen>
#include <QTranslator>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (displayMissing(preferXcbPlatform())) {
        std::fprintf(stderr, "Tolvex: no X display (DISPLAY is not set).\n");
        return 1;
    }

    // Before the first QSettings, which takes the default format when it is made.
    SettingsStore::install();
    QApplication app(argc, argv);
    // QApplication takes LC_NUMERIC from the environment; every number we print or
    // parse with the C library is in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    Q_INIT_RESOURCE(images);

    QSplashScreen* splash = createSplash();
    setApplicationIdentity();
    // The folders of runs that ended without their stop (killed, or a power cut).
    removeStalePrivateTempDirs();

    const QString localeName = QLocale::system().name();
    auto* qtTranslator = new QTranslator;
    installTranslator(*qtTranslator, "qt_", localeName,
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    auto* ownTranslator = new QTranslator;
    installTranslator(*ownTranslator, "tolvex_", localeName, mediaDirPath());

    auto* window = new MainWindow(nullptr);
    // Before the printer thread starts: from here on SIGTERM, SIGINT and SIGHUP end the
    // program as a confirmed close does, and its stop runs.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, window, &MainWindow::endOnSignal);
    if (!termination.install())
        std::fprintf(stderr, "Tolvex: SIGTERM, SIGINT and SIGHUP cannot be caught; they end it at once.\n");
    sizeToScreen(window, QGuiApplication::primaryScreen()->geometry());
    window->showMaximized();
    window->postShowInit();

    // Only the test-hook build reads TOLVEX_TEST_SERIAL_PORTS; the ports must be in place
    // before the printer thread first lists them.
    installTestPortsFromEnvironment();
    startPrinter(window);

    splash->finish(window);
    delete splash;

    // A close accepted while starting (the splash waits for the window) found no event
    // loop to end; entering one now would run on with no window.
    const int rc = window->isVisible() ? app.exec() : 0;

    shutDown(window, ownTranslator, qtTranslator);
    return rc;
}
