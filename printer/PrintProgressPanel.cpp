/*
 * Drives the corner strip from the machine's process codes and percent updates, and turns its two
 * buttons into pause, resume and cancel calls. processOnlinePrint records the last code and a play
 * state (0 idle, 1 running, 2 paused), and the button slots read these to decide what to send.
 * Showing the strip or its progress part, and each resize, moves the strip so its bottom-right
 * corner stays on the owner's.
 */
#include "PrintProgressPanel.h"

#include "ui_PrintProgressPanel.h"

#include "MachineConfig.h"
#include "VornMachine.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStrip, "tolvex.strip")

PrintProgressPanel::PrintProgressPanel(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PrintProgressPanel>())
{
    ui->setupUi(this);
    // Only the machine name shows until a print or slice starts.
    ui->widgetProgress->hide();
    placeInCorner();
}

PrintProgressPanel::~PrintProgressPanel() = default;

void PrintProgressPanel::setMachineName(MachineConfig* machine)
{
    if (machine)
        ui->labelMachine->setText(machine->typeName());
}

void PrintProgressPanel::showPanel()
{
    show();
    placeInCorner();
}

void PrintProgressPanel::placeInCorner()
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    QRect area = geometry();
    // Moving a copy of the strip's own rectangle keeps its size while lining up the corners.
    area.moveBottomRight(owner->geometry().bottomRight());
    move(area.topLeft());
}

void PrintProgressPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout resizes the strip some time after a part was shown or a text changed.
    placeInCorner();
}

void PrintProgressPanel::processOnlinePrint(int processcode)
{
    qCInfo(lcStrip).noquote() << "code" << processcode;
    lastProcessCode = processcode;
    // Re-enabled for every code, so only Slicing, which disables it below, leaves it disabled.
    ui->tbPlayback->setEnabled(true);
    switch (processcode) {
    case Slicing:
        ui->widgetProgress->show();
        placeInCorner();
        ui->tbPlayback->setChecked(true);
        ui->tbPlayback->setEnabled(false);
        ui->tlProgressInfo->setText(tr("slicing"));
        ui->progressBar->setValue(0);
        break;
    case PrintStarted:
        ui->widgetProgress->show();
        placeInCorner();
        ui->tbPlayback->setChecked(true);
        playState = 1;
        ui->tlProgressInfo->setText(tr("running"));
        ui->progressBar->setValue(0);
        break;
    case PrintPaused:
        ui->tbPlayback->setChecked(false);
        playState = 2;
        ui->tlProgressInfo->setText(tr("pause"));
        break;
    case PrintResumed:
        ui->tbPlayback->setChecked(true);
        playState = 1;
        ui->tlProgressInfo->setText(tr("running"));
        break;
    case PrintEnded:
        ui->widgetProgress->hide();
        placeInCorner();
        playState = 0;
        ui->tlProgressInfo->setText(tr("finished"));
        break;
    default:
        break;
    }
}

void PrintProgressPanel::processOnlinePercent(int value)
{
    qCInfo(lcStrip).noquote() << "percent" << value;
    ui->progressBar->setValue(value);
}

void PrintProgressPanel::on_tbPlayback_clicked()
{
    if (!machineInstance)
        return;
    // Any state other than running, idle included, sends resume.
    if (playState == 1)
        machineInstance->pausePrint();
    else
        machineInstance->resumePrint();
}

void PrintProgressPanel::on_tbAbort_clicked()
{
    // During slicing the slicer is told to stop, and the machine is still told to cancel.
    if (lastProcessCode == Slicing)
        emit stopSlicing();
    if (machineInstance)
        machineInstance->cancelPrint();
}
