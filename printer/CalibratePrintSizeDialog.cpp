/*
 * Rescales the current machine type's steps per millimetre from the measured edges of the test
 * cube and saves the profile, putting the old values back in memory when the save fails; reset
 * restores the factory profile.
 */
#include "CalibratePrintSizeDialog.h"

#include "ui_CalibratePrintSizeDialog.h"

#include "MachineConfig.h"
#include "MachineConfigRegistry.h"

#include <QMessageBox>

namespace {

const double cubeEdgeMm = 20.0;

void warn(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, CalibratePrintSizeDialog::tr("Calibration"), text,
                    QMessageBox::Close, parent);
    box.exec();
}

} // namespace

CalibratePrintSizeDialog::CalibratePrintSizeDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CalibratePrintSizeDialog>())
{
    ui->setupUi(this);
    ui->verticalLayout->setAlignment(ui->horizontalLayoutX, Qt::AlignHCenter);
    ui->verticalLayout->setAlignment(ui->horizontalLayoutY, Qt::AlignHCenter);
    ui->verticalLayout->setAlignment(ui->horizontalLayoutZ, Qt::AlignHCenter);
}

CalibratePrintSizeDialog::~CalibratePrintSizeDialog() = default;

void CalibratePrintSizeDialog::on_buttonBox_accepted()
{
    MachineConfig* machine = MachineConfigRegistry::instance()->current();
    if (!machine)
        return;
    const double oldX = machine->stepsPerMmX();
    const double oldY = machine->stepsPerMmY();
    const double oldZ = machine->stepsPerMmZ();
    const double measuredX = ui->doubleSpinBoxX->value();
    const double measuredY = ui->doubleSpinBoxY->value();
    const double measuredZ = ui->doubleSpinBoxZ->value();
    // Edges under 1 mm leave the profile unchanged, which also keeps the divisions below away from
    // zero.
    if (measuredX < 1.0 || measuredY < 1.0 || measuredZ < 1.0)
        return;

    // The new value scales by intended over measured edge: 100 steps/mm with a cube measured at
    // 19.5 mm gives 100 × 20 / 19.5 ≈ 102.56.
    machine->setStepsPerMmX(oldX * cubeEdgeMm / measuredX);
    machine->setStepsPerMmY(oldY * cubeEdgeMm / measuredY);
    machine->setStepsPerMmZ(oldZ * cubeEdgeMm / measuredZ);
    QString error;
    if (!machine->saveJson(&error)) {
        // Prints must keep matching the file on disk.
        machine->setStepsPerMmX(oldX);
        machine->setStepsPerMmY(oldY);
        machine->setStepsPerMmZ(oldZ);
        warn(parentWidget() ? parentWidget() : this, tr("The calibration could not be saved: %1").arg(error));
    }
}

void CalibratePrintSizeDialog::on_reset_clicked()
{
    MachineConfig* machine = MachineConfigRegistry::instance()->current();
    // factoryReset returns true when there is no factory copy, so only a failed restore warns; the
    // dialog closes either way.
    if (machine && !machine->factoryReset())
        warn(parentWidget() ? parentWidget() : this, tr("The factory settings could not be restored: %1").arg(machine->profilePath()));
    close();
}
