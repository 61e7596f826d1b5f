#pragma once

#include <QWidget>
#include <memory>

class MachineConfig;
namespace Ui {
class PrintProgressPanel;
}

// The strip at the main window's bottom-right corner: the connected machine's name
// and, during a direct print, the job's state, a progress bar, pause/resume and abort.
// The main window makes it a frameless stay-on-top window of its own.
class PrintProgressPanel : public QWidget {
    Q_OBJECT

public:
    explicit PrintProgressPanel(QWidget* parent);
    ~PrintProgressPanel() override;

    // Shows the type name; a null machine keeps the previous label.
    void setMachineName(MachineConfig* machine);
    void showPanel();
    // Keeps the size; puts the bottom-right corner on the parent's, in screen coordinates.
    void placeInCorner();

signals:
    void stopSlicing();

public slots:
    void processOnlinePrint(int processcode);
    void processOnlinePercent(int value);

protected:
    // The width follows the progress part and the state text; the corner stays put.
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_tbPlayback_clicked();
    void on_tbAbort_clicked();

private:
    std::unique_ptr<Ui::PrintProgressPanel> ui;
    int playState = 0;
    int lastProcessCode = 0;
};
