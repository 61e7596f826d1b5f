/*
 * Builds the main window and keeps its menus, mode tool bar, progress strip and shutdown in step
 * with the machine and slicer registries. The constructor fills the Examples, Recent, device,
 * slicer and Help menus from folders on disk and from settings. postShowInit must run after the
 * window is shown, because only then does the 3D widget get its device and the device menu get
 * synchronised. The Recent list lives in settings and is rebuilt in every main window whenever a
 * file is added. Closing and ending on a signal share the ending flag and cancelPrintAndWait,
 * which runs a nested event loop until the print ends or a time limit passes.
 */
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "Folders.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "PrintProgressPanel.h"
#include "SettingsStore.h"
#include "SlicerRegistry.h"
#include "workspace/qirrlichtwidget.h"

#include "WorkspaceScene.h"
#include "VornMachine.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {

// Both the stored list and the menu are cut to this many entries.
const int maxRecentFiles = 10;
// Compared with lower-cased menu texts and with the registry's current name; only this slicer
// enables Print and, on dual machines, the Object mode.
const char* ownSlicerName = "zazirizaza";

// Direct sub-folders only, sorted without regard to case; "." and ".." are left out, so an empty
// or missing folder gives an empty list.
QStringList sortedSubFolders(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// The help documents' folder: the locale's, else "en" beside it.
QString resolvedHelpDir()
{
    const QString localeDir = helpDirPath();
    if (QFileInfo(localeDir).isDir())
        return localeDir;
    // Relies on the locale path ending in "/": "/a/help/de/" loses the slash to give "/a/help/de",
    // is cut at its last "/" to give "/a/help", and the fallback becomes "/a/help/en/".
    QString parent = localeDir;
    parent.chop(1);
    parent.truncate(parent.lastIndexOf('/'));
    // The fallback is not checked for existence; a missing folder lists no entries, so the Help
    // menu only gains nothing.
    const QString fallback = parent + "/en/";
    qDebug().noquote() << "help fallback:" << fallback;
    return fallback;
}

} // namespace

QString stlPathFromMimeData(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        // A URL that is not a local file gives an empty path and is skipped, so a later local file
        // in the same drag can still match.
        if (path.isEmpty())
            continue;
        // For "/m/part.STL" the suffix is "STL". A path without a dot makes lastIndexOf return -1
        // and mid(0) the whole path, which is why the dot is also checked. A mixed-case suffix
        // such as "Stl" is not accepted.
        const QString suffix = path.mid(path.lastIndexOf('.') + 1);
        if (path.contains('.') && (suffix == "stl" || suffix == "STL"))
            return path;
    }
    return QString();
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), currentMode(1)
{
    ui->setupUi(this);

    // Taken out and added again so the bar sits in the left tool-bar area.
    removeToolBar(ui->mainToolBar);
    addToolBar(Qt::LeftToolBarArea, ui->mainToolBar);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    ui->mainToolBar->show();
    // The filter consumes activation events and mouse context menus for the bar; see eventFilter.
    ui->mainToolBar->installEventFilter(this);

    currentMode = 1;
    setAcceptDrops(true);

    initExamplesMenu();

    ui->menuRecent->clear();
    updateRecentFileActions();
    // Each Recent entry carries its full path in data(), which OpenRecent reads.
    connect(ui->menuRecent, &QMenu::triggered, this, &MainWindow::OpenRecent);

    aboutDialog = nullptr;
    // moveEvent, resizeEvent, eventFilter and the device handlers use the strip without a null
    // check, so it is built here, before any of them can run.
    setUpProgressPanel();
    printerAttached = false;

    initDeviceMenu();
    initSlicerMenu();
    initHelpMenu();

    setUpUpdateCheck();

    // The port menu is refilled each time it opens. UniqueConnection keeps a repeated connect from
    // calling these slots twice.
    connect(ui->menuConnect_to_a_New_Device, &QMenu::aboutToShow, this,
            &MainWindow::onConnectToNewDeviceAboutToShow, Qt::UniqueConnection);
    connect(ui->menuConnect_to_a_New_Device, &QMenu::triggered, this,
            &MainWindow::onSerialPortSelected, Qt::UniqueConnection);
}

MainWindow::~MainWindow()
{
    qDebug() << "~MainWindow";
    // ui is set to null because eventFilter tests it: the strip is a child and can still deliver
    // events while the base class deletes its children.
    delete ui;
    ui = nullptr;
    versionDialog.reset();
    updater.reset();
    slicerGroup.reset();
}

void MainWindow::initExamplesMenu()
{
    // Only files, sorted without regard to case; sub-folders give no entries.
    const QStringList files =
        QDir(examplesDirPath()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    ui->menuExamples->clear();
    // Each entry's text is a bare file name, which OpenExample appends to the examples folder
    // path.
    connect(ui->menuExamples, &QMenu::triggered, this, &MainWindow::OpenExample);
    for (const QString& file : files)
        ui->menuExamples->addAction(file);
}

void MainWindow::setUpProgressPanel()
{
    printProgressPanel = new PrintProgressPanel(this);
    // As a frameless, always-on-top dialog, the strip is a top-level window of its own, so
    // moveEvent and resizeEvent move it back to the main window's corner.
    printProgressPanel->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint
                                       | Qt::WindowStaysOnTopHint);
    QPalette strip = palette();
    const QColor grey(100, 100, 100, 255);
    // One grey for all three colour groups keeps the strip from changing colour when it loses
    // focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        strip.setColor(group, QPalette::Window, grey);
    printProgressPanel->setPalette(strip);
    printProgressPanel->setWindowOpacity(0.9);
    // The strip floats over the 3D view, which draws only on change.
    printProgressPanel->installEventFilter(this);
    connect(this, &MainWindow::processOnlinePrint, printProgressPanel,
            &PrintProgressPanel::processOnlinePrint);
    connect(this, &MainWindow::processOnlinePercent, printProgressPanel,
            &PrintProgressPanel::processOnlinePercent);
}

void MainWindow::initDeviceMenu()
{
    QMenu* typeMenu = ui->menuSelect_Type_of_Device;
    typeMenu->clear();
    connect(typeMenu, &QMenu::triggered, this, &MainWindow::onSelectedDeviceChanged);
    // Exclusive, so checking one type unchecks the previously checked one, across sub-menus too.
    deviceGroup = new QActionGroup(this);
    deviceGroup->setExclusive(true);

    MachineConfigRegistry* registry = MachineConfigRegistry::instance();
    const QString machineDir = machineDirPath();
    // A machine folder without sub-folders is a type itself and gets a top-level entry. A folder
    // with sub-folders becomes a sub-menu with one entry per sub-folder. For a folder A holding X
    // and Y, the menu shows A > X and A > Y, and the registry is called with (A, X) and (A, Y).
    // machineDirPath is used as a prefix, so it must end with "/".
    for (const QString& entry : sortedSubFolders(machineDir)) {
        const QStringList types = sortedSubFolders(machineDir + entry);
        if (types.isEmpty()) {
            QAction* action = typeMenu->addAction(entry);
            action->setCheckable(true);
            deviceGroup->addAction(action);
            registry->configFor(entry);
            continue;
        }
        QMenu* groupMenu = typeMenu->addMenu(entry);
        for (const QString& type : types) {
            QAction* action = groupMenu->addAction(type);
            action->setCheckable(true);
            deviceGroup->addAction(action);
            registry->configFor(entry, type);
        }
    }
}

void MainWindow::initSlicerMenu()
{
    // With no slicer folders, the menu from the form stays as it is, slicerGroup stays empty and
    // OnSlicerSelected is never connected.
    const QStringList folders = sortedSubFolders(slicerDirPath());
    if (folders.isEmpty())
        return;
    ui->menuSlicer->clear();
    slicerGroup = std::make_shared<QActionGroup>(this);
    slicerGroup->setExclusive(true);
    connect(ui->menuSlicer, &QMenu::triggered, this, &MainWindow::OnSlicerSelected);

    SlicerRegistry* slicers = SlicerRegistry::instance();
    for (const QString& folder : folders) {
        QAction* action = ui->menuSlicer->addAction(folder);
        action->setCheckable(true);
        slicerGroup->addAction(action);
        // The own slicer is checked first as the default choice.
        if (folder.toLower() == ownSlicerName) {
            action->setChecked(true);
            slicers->setCurrentName(ownSlicerName);
        }
    }

    // A stored choice then overrides the default. Names are stored lower-cased by
    // OnSlicerSelected, so they are compared with lower-cased texts. A stored name with no
    // matching folder leaves the default in place.
    const QString stored = QSettings().value("slicer").toString();
    for (QAction* action : slicerGroup->actions()) {
        if (action->text().toLower() == stored) {
            action->setChecked(true);
            slicers->setCurrentName(stored);
            break;
        }
    }
}

void MainWindow::initHelpMenu()
{
    const QDir folder(resolvedHelpDir());
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    bool added = false;
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        // An entry is named by the part of the file name before its first dot, so "guide.en.pdf"
        // shows as "guide". It is inserted just above the built-in Help action.
        QAction* document = new QAction(entry.fileName().section('.', 0, 0), ui->menuHelp);
        ui->menuHelp->insertAction(ui->actionHelp, document);
        added = true;
    }
    // Connected only when a document was added. The slot then receives every Help-menu action, the
    // built-in one included, and opens nothing for a text that matches no file.
    if (added)
        connect(ui->menuHelp, &QMenu::triggered, this, &MainWindow::onOpenLocalFileActionTrigered,
                Qt::UniqueConnection);
}

void MainWindow::postShowInit()
{
    // The 3D device is created only here, after the window is shown; until then scene() may be
    // null, which every handler checks.
    ui->irrlichtWidget->init();
    // A null action means the menu and scene follow the registry's current type instead of
    // changing it.
    onSelectedDeviceChanged(nullptr);
}

void MainWindow::onSelectedDeviceChanged(QAction* action)
{
    MachineConfigRegistry* registry = MachineConfigRegistry::instance();
    if (action) {
        registry->setCurrentType(action->text());
    } else {
        MachineConfig* current = registry->current();
        // The first entry whose text equals the current type's name is checked. Entries inside a
        // group show only the type name.
        for (QAction* entry : deviceGroup->actions()) {
            qDebug().noquote() << "device entry:" << entry->text();
            if (current && entry->text() == current->typeName()) {
                entry->setChecked(true);
                break;
            }
        }
    }

    MachineConfig* machine = registry->current();
    WorkspaceScene* scene = ui->irrlichtWidget->scene();
    if (scene)
        scene->setMachine(machine);
    const bool ownSlicer = SlicerRegistry::instance()->currentName() == ownSlicerName;
    // Object mode needs a dual machine and the own slicer.
    ui->actionObject->setEnabled(machine && machine->isDual() && ownSlicer);
    // On a single-extruder machine, every model is moved to the right extruder.
    if (scene && machine && !machine->isDual())
        scene->assignAllToRightExtruder();
    // The strip is shown again for the new machine, and the port menu enabled again, only while a
    // port is chosen and a printer is attached.
    if (hasChosenPort && printerAttached) {
        if (machine) {
            printProgressPanel->setMachineName(machine);
            printProgressPanel->showPanel();
            printerAttached = true;
        }
        ui->menuConnect_to_a_New_Device->setEnabled(true);
    }
}

void MainWindow::OnSlicerSelected(QAction* selectedSlicer)
{
    // Lower-cased before it is stored, so initSlicerMenu's comparison with lower-cased texts finds
    // it on the next start.
    const QString name = selectedSlicer->text().toLower();
    SlicerRegistry* slicers = SlicerRegistry::instance();
    slicers->setCurrentName(name);
    QSettings settings;
    settings.setValue("slicer", name);
    SettingsStore::sync(settings);
    const bool ownSlicer = slicers->currentName() == ownSlicerName;
    MachineConfig* machine = MachineConfigRegistry::instance()->current();
    ui->actionObject->setEnabled(machine && machine->isDual() && ownSlicer);
    // Print is available only with the own slicer.
    ui->actionPrint->setEnabled(ownSlicer);
}

QString MainWindow::fileNameOf(const QString& path)
{
    // With no "/", lastIndexOf gives -1 and the whole string comes back; "/a/b.stl" gives "b.stl".
    return path.mid(path.lastIndexOf('/') + 1);
}

void MainWindow::addRecentFile(const QString& path)
{
    if (path.isEmpty())
        return;
    QSettings settings;
    QStringList files = settings.value("recentFileList").toStringList();
    // Removing before prepending keeps each path once: adding B to [A, B, C] gives [B, A, C]. An
    // eleventh distinct path drops the oldest one.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > maxRecentFiles)
        files.removeLast();
    settings.setValue("recentFileList", files);
    SettingsStore::sync(settings);
    // Every open main window rebuilds its menu from the shared setting.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget))
            window->updateRecentFileActions();
    }
}

void MainWindow::updateRecentFileActions()
{
    ui->menuRecent->clear();
    const QStringList files = QSettings().value("recentFileList").toStringList();
    // qMin guards against a stored list longer than the limit.
    const int count = qMin(files.size(), maxRecentFiles);
    for (int i = 0; i < count; ++i) {
        QAction* action = ui->menuRecent->addAction(fileNameOf(files.at(i)));
        // The text shows only the file name; the full path travels in data().
        action->setData(files.at(i));
    }
}

void MainWindow::checkModeAction(int index)
{
    const QList<QAction*> actions = ui->mainToolBar->actions();
    // An index outside the bar's actions does nothing and leaves the check marks as they are.
    if (index < 0 || index >= actions.size())
        return;
    for (int i = 0; i < actions.size(); ++i) {
        if (i != index && actions.at(i)->isChecked())
            actions.at(i)->setChecked(false);
    }
    actions.at(index)->setChecked(true);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Any move, resize, show or hide of the floating strip asks the 3D view for a new frame.
    if (watched == printProgressPanel) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (ui)
                ui->irrlichtWidget->requestFrame();
            break;
        default:
            break;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ui->mainToolBar) {
        switch (event->type()) {
        // While a printer is attached, activation places the strip in the corner again and is
        // consumed, and deactivation is consumed too, so the bar never sees either.
        case QEvent::WindowActivate:
            if (printerAttached) {
                printProgressPanel->placeInCorner();
                return true;
            }
            break;
        case QEvent::WindowDeactivate:
            if (printerAttached)
                return true;
            break;
        case QEvent::ContextMenu:
            // Only mouse context menus on the bar are consumed; keyboard ones pass on.
            if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
                return true;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The strip is a separate window, so it has to follow every move and resize.
    printProgressPanel->placeInCorner();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    printProgressPanel->placeInCorner();
}

bool MainWindow::plateHasModels() const
{
    const WorkspaceScene* scene = ui->irrlichtWidget->scene();
    return scene && scene->modelCount() > 0;
}

bool MainWindow::printIsRunning() const
{
    if (!machineInstance)
        return false;
    const MachineState state = machineInstance->thread.state();
    // A paused print counts as running, so closing while paused also asks and then cancels.
    return state == Printing || state == Paused;
}

bool MainWindow::confirmClose(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvex"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setWindowFlags(box.windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::cancelPrintAndWait()
{
    VornMachine* machine = machineInstance;
    if (!machine)
        return;
    MachineConfig* type = MachineConfigRegistry::instance()->current();
    // The interval is taken as seconds, with 10 added: an interval of 20 gives 30000 ms, and no
    // current type gives 10000 ms.
    const int limitMs = ((type ? type->pauseToCancelInterval() : 0) + 10) * 1000;

    // The loop ends on the first of three events: PrintEnded is reported, a 100 ms poll finds
    // nothing running or queued, or the limit passes. The loop is the context object of every
    // connection, so they end with it and the captured references never outlive it.
    QEventLoop loop;
    connect(&machine->thread, &VornMachineThread::processOnlinePrint, &loop, [&loop](int code) {
        if (code == PrintEnded)
            loop.quit();
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&loop, this] {
        // A job still queued starts before the cancel behind it.
        if (!printIsRunningOrQueued())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);

    // The wait cursor is restored however the loop ended.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    machine->cancelPrint();
    poll.start(100);
    loop.exec();
    QApplication::restoreOverrideCursor();
}

bool MainWindow::printIsRunningOrQueued() const
{
    // A queued PrintFile counts as well, so cancelling also covers a job that has not started yet.
    return printIsRunning() || (machineInstance && machineInstance->thread.queuedCodes().contains(PrintFile));
}

void MainWindow::rejectOpenDialogs()
{
    // QPointer becomes null if a dialog is deleted, which the second loop checks.
    QList<QPointer<QDialog>> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible())
            open << dialog;
    }
    // Rejecting one may delete another.
    for (const QPointer<QDialog>& dialog : open) {
        if (dialog)
            dialog->reject();
    }
}

void MainWindow::endOnSignal(int signal)
{
    qWarning().noquote() << "Tolvex: ending on signal" << signal;
    // Each signal is logged, but only the first one does the work.
    if (ending)
        return;
    ending = true;
    // Each nested loop of a dialog ends once this returns; the slicing runs end now.
    rejectOpenDialogs();
    stopAllSlicing();
    if (printIsRunningOrQueued())
        cancelPrintAndWait();
    // Before the event loop runs, a quit is lost; start-up enters no loop for a hidden window.
    hide();
    QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The stop is on its way; it ends the event loop itself.
    if (ending) {
        event->ignore();
        return;
    }
    // Ending the printer thread mid-job would leave the printer hot and stalled, so a
    // running print is cancelled first.
    if (printIsRunning()) {
        if (!confirmClose(tr("A print is running. Exit Tolvex and cancel the print?"))) {
            event->ignore();
            return;
        }
        // Set before the wait, so a close request that arrives during cancelPrintAndWait's nested
        // loop is ignored instead of asking again.
        ending = true;
        cancelPrintAndWait();
    } else if (plateHasModels()) {
        if (!confirmClose(tr("Are you sure you want to exit Tolvex?"))) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // The event loop is ended explicitly, not left to the closing of the last window.
    QApplication::quit();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted only when a local STL file is present; dropEvent makes the same check again before
    // loading.
    if (!stlPathFromMimeData(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

