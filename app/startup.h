#pragma once

#include <QRect>
#include <QString>

class MainWindow;
class QSplashScreen;
class QTranslator;
class QWidget;

// True when the platform is xcb but no display is named: Qt would abort.
bool displayMissing(const QString& platform);

// The splash on the heap, disabled so a click does not close it early, and shown.
QSplashScreen* createSplash();

// Organisation, domain, application name and version of the settings store.
void setApplicationIdentity();

// Loads "<prefix><locale name>" from folder with Qt's search (suffix, then shorter
// names cut at "_" or ".") and installs it; a failed load installs nothing.
bool installTranslator(QTranslator& translator, const QString& prefix, const QString& localeName,
                       const QString& folder);

// Window size follows the screen: resized to it, never larger, never below 640 x 480.
void sizeToScreen(QWidget* window, const QRect& screen);

// Creates the printer object as machineInstance, connects its thread's three signals
// to the window and its progress strip, and starts the thread. Without the printer
// link built, nothing happens.
void startPrinter(MainWindow* window);

// The stop order: the printer object (its thread ends, its queue is emptied) and
// machineInstance reset, then the window, then our translator and Qt's.
void shutDown(MainWindow* window, QTranslator* ownTranslator, QTranslator* qtTranslator);
