#include "PrintProgressPanel.h"

#include "ui_PrintProgressPanel.h"

#include "MachineConfig.h"

PrintProgressPanel::PrintProgressPanel(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PrintProgressPanel>())
{
    ui->setupUi(this);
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
    area.moveBottomRight(owner->geometry().bottomRight());
    move(area.topLeft());
}

void PrintProgressPanel::processOnlinePrint(int processcode)
{
    Q_UNUSED(processcode)
}

void PrintProgressPanel::processOnlinePercent(int value)
{
    Q_UNUSED(value)
}
