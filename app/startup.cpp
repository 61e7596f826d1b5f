/*
 * Holds the helpers main calls to start and stop the program: the display check, the splash, the
 * application identity, the translators, sizing the window, and starting the printer thread.
 * shutDown keeps the teardown order, deleting the global machineInstance and resetting it to null
 * before the window and its children are destroyed.
 */
#include "startup.h"

#include "MainWindow.h"
#include "PrintProgressPanel.h"

#include "VornMachine.h"

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>
#include <QTranslator>
#include <QWidget>

bool displayMissing(const QString& platform)
{
    // Only the xcb platform is checked; any other platform name always returns false.
    return platform == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY");
}

QSplashScreen* createSplash()
{
    auto* splash = new QSplashScreen(QPixmap(":/Images/resource/splash.png"));
    splash->setEnabled(false);
    splash->show();
    return splash;
}

void setApplicationIdentity()
{
    QApplication::setOrganizationName("harlund");
    QApplication::setOrganizationDomain("harlund.example");
    QApplication::setApplicationName("Tolvex");
    QApplication::setApplicationVersion("1.3.0.6");
}

bool installTranslator(QTranslator& translator, const QString& prefix, const QString& localeName,
                       const QString& folder)
{
    if (!translator.load(prefix + localeName, folder))
        return false;
    QApplication::installTranslator(&translator);
    return true;
}

void sizeToScreen(QWidget* window, const QRect& screen)
{
    // The window fills the screen and is capped at that size; the 640 x 480 minimum applies even
    // when the screen is smaller.
    window->resize(screen.width(), screen.height());
    window->setMaximumSize(screen.width(), screen.height());
    window->setMinimumSize(640, 480);
}

void startPrinter(MainWindow* window)
{
    // machineInstance is the global that printerReady and printWithSlic3r read; shutDown deletes
    // it and resets it to null.
    machineInstance = new VornMachine();
    VornMachineThread* thread = &machineInstance->thread;
    // Connected before the thread starts, so no report is lost; queued across threads.
    QObject::connect(thread, &VornMachineThread::updateMachineTypeFor, window,
                     &MainWindow::updateMachineType, Qt::AutoConnection);
    QObject::connect(thread, &VornMachineThread::processOnlinePrint, window->printProgressPanel,
                     &PrintProgressPanel::processOnlinePrint, Qt::AutoConnection);
    QObject::connect(thread, &VornMachineThread::processOnlinePercent, window->printProgressPanel,
                     &PrintProgressPanel::processOnlinePercent, Qt::AutoConnection);
    // Started only after all three connections exist, so the first reports already have receivers.
    thread->start(QThread::InheritPriority);
}

void shutDown(MainWindow* window, QTranslator* ownTranslator, QTranslator* qtTranslator)
{
    // The printer object is deleted while the window still exists, so anything it reports during
    // its stop still has a receiver.
    delete machineInstance;
    // The window's children are destroyed after the printer object and read this.
    machineInstance = nullptr;
    delete window;
    delete ownTranslator;
    delete qtTranslator;
}
