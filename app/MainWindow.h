#pragma once

#include "SliceProgress.h"

#include <QMainWindow>
#include <QMetaObject>
#include <QString>
#include <memory>

class AboutDialog;
class GCodeGeneratorDialog;
class PrintProgressPanel;
class QAction;
class QActionGroup;
class QMimeData;
class TolvexUpdate;
class VersionUpdateDialog;
namespace Ui {
class MainWindow;
}

// The path of the first local file a drag carries whose suffix is exactly "stl" or
// "STL"; "" when there is none.
QString stlPathFromMimeData(const QMimeData* data);

// The only main window: 3D view in the centre, menus, the mode tool bar on the left and
// the progress strip floating at its bottom-right corner.
class MainWindow : public QMainWindow, public SliceProgress {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Once, right after the window is shown: creates the 3D device and synchronises the
    // machine type with the registry.
    void postShowInit();
    // Moves a just loaded file to the top of the Recent list of every main window.
    void addRecentFile(const QString& path);
    void updateRecentFileActions();
    // Makes the tool-bar action at index (separator counted) the only checked one.
    void checkModeAction(int index);
    // The text after the last "/".
    static QString fileNameOf(const QString& path);

signals:
    void processOnlinePrint(int processcode);
    void processOnlinePercent(int value);

public slots:
    void updateMachineType(int umtf);
    // SIGTERM, SIGINT or SIGHUP: the road of a confirmed close without the question. Open
    // dialogs are rejected, slicing runs end with all they started, a running print is
    // paused and aborted (the printer told before anything stops), then the event loop
    // ends. Later signals while this goes on change nothing.
    void endOnSignal(int signal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void progress(QString stage, double percent, QStringList messages) override;

private slots:
    void on_actionView_triggered();
    void on_actionMove_triggered();
    void on_actionAdd_triggered();
    void on_actionScale_triggered();
    void on_actionTurn_triggered();
    void on_actionDuplicate_triggered();
    void on_actionDelete_triggered();
    void on_actionOpen_triggered();
    void on_actionAdd_2_triggered();
    void on_actionHome_View_triggered();
    void on_actionTop_View_triggered();
    void on_actionFront_View_triggered();
    void on_actionSlide_View_triggered();
    void on_actionSave_triggered();
    void on_actionExport_triggered();
    void on_actionObject_triggered();
    void on_actionSetting_triggered();
    void on_actionNew_triggered();
    void on_actionMake_triggered();
    void onSelectedDeviceChanged(QAction* action);
    void OpenExample(QAction* action);
    void OpenRecent(QAction* action);
    void on_actionAbout_triggered();
    void on_actionHelp_triggered();
    void on_actionExport_2_triggered();
    void on_actionPrint_triggered();
    void on_actionSelect_All_triggered();
    void on_actionDeselect_All_triggered();
    void on_actionMesh_fix_triggered();
    void OnSlicerSelected(QAction* selectedSlicer);
    void on_actionCheck_new_version_triggered();
    void displayNewVersionInfo();
    void onOpenLocalFileActionTrigered(QAction* actionItem);
    void on_actionCalibrate_Print_Size_triggered();
    void onConnectToNewDeviceAboutToShow();
    void onSerialPortSelected(QAction* selectedSerialPort);

private:
    friend class MainWindowTestPeer;
    // Slicing and printing commands.
    void showWarning(const QString& title, const QString& text);
    void warnChangeSlicer();
    bool checkMachineType();
    GCodeGeneratorDialog* prepareOwnSlicerProfile(QString* profilePath);
    void runOwnSlicer(bool directPrint, bool ready);
    void printWithSlic3r();
    void initExamplesMenu();
    void initDeviceMenu();
    void initSlicerMenu();
    void initHelpMenu();
    void setUpProgressPanel();
    // The update client and its dialog; the start-up check when it is switched on.
    void setUpUpdateCheck();
    bool plateHasModels() const;
    bool printIsRunning() const;
    bool confirmClose(const QString& text);
    void cancelPrintAndWait();
    // A print runs, or one is queued to start.
    bool printIsRunningOrQueued() const;
    void rejectOpenDialogs();
    // Every own-slicer run and the Slic3r run of a direct print end as by their Cancel.
    void stopAllSlicing();
    // Model and view commands.
    void loadMeshFile(const QString& path);
    void addMeshFromDialog();
    void showCameraView(int view);
    void switchMode(int mode, int toolBarIndex);

    Ui::MainWindow* ui;
    int currentMode;
    AboutDialog* aboutDialog = nullptr;
    bool printerAttached = false;
    QActionGroup* deviceGroup = nullptr;
    std::shared_ptr<QActionGroup> slicerGroup;
    std::shared_ptr<TolvexUpdate> updater;
    std::shared_ptr<VersionUpdateDialog> versionDialog;
    QMetaObject::Connection newVersionConnection;
    bool hasChosenPort = false;
    QString chosenPortName;
    // A Slic3r run for a direct print is going; its abort was asked for.
    bool slicingForPrint = false;
    bool stopRequested = false;
    // The program is on its way out: a print is being cancelled for a close, or a signal came.
    bool ending = false;

public:
    // The progress strip; read by the slicing dialogs, which wire their progress to it.
    PrintProgressPanel* printProgressPanel = nullptr;
};
