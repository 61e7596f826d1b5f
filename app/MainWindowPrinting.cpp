// Printer connection, machine-type reports, help, calibration and the slicing progress.
#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "CalibratePrintSizeDialog.h"
#include "Folders.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "PrintProgressPanel.h"

#include "VornMachine.h"
#include "serialports.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QUrl>

namespace {

// Used when HelpURL.ini has neither the locale's key nor "en".
const char* builtInHelpAddress = "https://forum.vorn.example/";

// Enables or disables every entry of a menu, its sub-menus and their entries included.
void setEntriesEnabled(QMenu* menu, bool enabled)
{
    for (QAction* action : menu->actions()) {
        // Sub-menus are handled first, and then the entry that opens them is disabled as well.
        if (QMenu* sub = action->menu())
            setEntriesEnabled(sub, enabled);
        action->setEnabled(enabled);
    }
}

// The help documents' folder as the Help menu found it: the locale's, else "en" beside it.
QString helpDocumentsDir()
{
    const QString localeDir = helpDirPath();
    if (QFileInfo(localeDir).isDir())
        return localeDir;
    // cleanPath drops the trailing "/" and path() drops the last part, so "/a/help/de/" gives
    // "/a/help/en/", the same folder that initHelpMenu's lookup gives.
    return QFileInfo(QDir::cleanPath(localeDir)).path() + "/en/";
}

} // namespace

void MainWindow::onConnectToNewDeviceAboutToShow()
{
    QMenu* ports = ui->menuConnect_to_a_New_Device;
    ports->clear();
    // Rebuilt every time the menu opens, so ports plugged in since then appear; the chosen port
    // shows as checked.
    for (const SerialPortEntry& port : availableSerialPorts()) {
        QAction* entry = ports->addAction(port.portName);
        entry->setCheckable(true);
        entry->setChecked(port.portName == chosenPortName);
    }
}

void MainWindow::onSerialPortSelected(QAction* selectedSerialPort)
{
    if (!selectedSerialPort)
        return;
    // Without a machine instance, only the window's own record of the choice changes.
    VornMachineThread* thread = machineInstance ? &machineInstance->thread : nullptr;
    const QString name = selectedSerialPort->text();
    // Checking an entry picks that port, and a switch from another port hides the strip. The port
    // menu then stays disabled until updateMachineType reports back. Unchecking the chosen entry
    // clears the choice.
    if (selectedSerialPort->isChecked()) {
        if (!chosenPortName.isEmpty() && chosenPortName != name)
            printProgressPanel->hide();
        if (thread)
            thread->choosePort(name);
        chosenPortName = name;
        hasChosenPort = true;
        ui->menuConnect_to_a_New_Device->setEnabled(false);
    } else {
        if (thread)
            thread->clearChosenPort();
        chosenPortName.clear();
        hasChosenPort = false;
        printProgressPanel->hide();
    }
}

void MainWindow::updateMachineType(int umtf)
{
    MachineConfig* machine = MachineConfigRegistry::instance()->current();
    QMenu* ports = ui->menuConnect_to_a_New_Device;
    // Every code except 0 leaves the port menu enabled. Code 0 keeps it disabled and locks the
    // device-type menu, so the identified type cannot be changed while the printer is attached.
    switch (umtf) {
    case 0: // the printer thread identified a printer and made its type current
        setEntriesEnabled(ui->menuSelect_Type_of_Device, false);
        printProgressPanel->setMachineName(machine);
        printProgressPanel->showPanel();
        printerAttached = true;
        // printerAttached is set first, so that the strip branch in onSelectedDeviceChanged can
        // run while the menu and scene follow the type the thread made current.
        onSelectedDeviceChanged(nullptr);
        ports->setEnabled(false);
        break;
    case 1: // the chosen port connected
        if (machine) {
            printProgressPanel->setMachineName(machine);
            printProgressPanel->showPanel();
            printerAttached = true;
        }
        ports->setEnabled(true);
        break;
    case 2: // connection lost
        setEntriesEnabled(ui->menuSelect_Type_of_Device, true);
        printProgressPanel->hide();
        printerAttached = false;
        ports->setEnabled(true);
        break;
    case 10: // the chosen port failed; hasChosenPort stays as it was
        ports->setEnabled(true);
        chosenPortName.clear();
        printerAttached = false;
        // Every port entry is unchecked, so the menu shows no choice.
        for (QAction* entry : ports->actions())
            entry->setChecked(false);
        break;
    default:
        ports->setEnabled(true);
        break;
    }
}

void MainWindow::on_actionHelp_triggered()
{
    // HelpURL.ini sits in the parent of the locale's help folder. The address is looked up by the
    // system locale name, such as "de_DE", then by "en", then falls back to the built-in address.
    const QString helpRoot = QFileInfo(QDir::cleanPath(helpDirPath())).path();
    QSettings ini(helpRoot + "/HelpURL.ini", QSettings::IniFormat);
    ini.beginGroup("HelpURL");
    const QString fallback = ini.value("en", QString::fromLatin1(builtInHelpAddress)).toString();
    const QString address = ini.value(QLocale::system().name(), fallback).toString();
    ini.endGroup();
    if (!QDesktopServices::openUrl(QUrl(address)))
        showWarning(tr("Online Help"), tr("No web browser could be started to open %1.").arg(address));
}

void MainWindow::onOpenLocalFileActionTrigered(QAction* actionItem)
{
    if (!actionItem)
        return;
    const QDir folder(helpDocumentsDir());
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // Matched by the part before the first dot, just as initHelpMenu named the entry. The
        // first match in sorted order is opened; a text that matches no file opens nothing.
        if (entry.fileName().section('.', 0, 0) == actionItem->text()) {
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(entry.absoluteFilePath())))
                showWarning(actionItem->text(), tr("No program could be started to show %1.")
                                                    .arg(entry.absoluteFilePath()));
            return;
        }
    }
}

void MainWindow::on_actionCalibrate_Print_Size_triggered()
{
    // A new dialog each time, owned by the window.
    auto* dialog = new CalibratePrintSizeDialog(this);
    dialog->show();
}

void MainWindow::progress(QString stage, double percent, QStringList messages)
{
    Q_UNUSED(stage)
    Q_UNUSED(messages)
    emit processOnlinePercent(static_cast<int>(percent));
}
