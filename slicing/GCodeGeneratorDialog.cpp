/*
 * Dialog for the slicing settings. The profile combo holds three preset rows (0 to 2, matching the
 * radio button ids) followed by one row per custom profile folder, and resolution or mode 3 means
 * a custom row. applySettingsToUi pushes a SlicingSettings value into the widgets.
 * readSettingsFromUi pulls the widgets back into settings.current and is handed to settings as a
 * callback. Handlers connected by name fire while values are pushed, so the order of assignments
 * in applySettingsToUi decides which value stays.
 */
#include "GCodeGeneratorDialog.h"
#include "ui_GCodeGeneratorDialog.h"

#include "CreateProfileDialog.h"
#include "Folders.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "SlicerProfile.h"
#include "SlicingMessages.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>

namespace {

// Index 0 gives 240, index 1 gives 210, and any other index gives 230; used for both extruders.
int materialTemperature(int material)
{
    return material == 0 ? 240 : material == 1 ? 210 : 230;
}

struct Preset {
    double infill;
    double layer;
    int shells;
};

// Rows 0 and 1 have their own values; every other row gets the third preset.
Preset presetOf(int row)
{
    if (row == 0)
        return {0.1, 0.3, 2};
    if (row == 1)
        return {0.2, 0.2, 2};
    return {0.2, 0.15, 2};
}

} // namespace

GCodeGeneratorDialog::GCodeGeneratorDialog(int extruderUsage, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::GCodeGeneratorDialog)
    , settings(extruderUsage)
{
    // setupUi leaves both material lists at PLA and no profile row before it connects
    // the handlers by name.
    ui->setupUi(this);
    settings.customProfileName.clear();
    // Installed before the settings are loaded; the destructor clears it before the widgets are
    // deleted.
    settings.readSettingsFromUi = [this] { readSettingsFromUi(); };
    settings.setDefaults();
    settings.loadSettings();

    auto* group = new QButtonGroup(this);
    group->addButton(ui->radioButton_Low, 0);
    group->addButton(ui->radioButton_Standard, 1);
    group->addButton(ui->radioButton_High, 2);
    // Button ids equal the preset rows, so btnResoluJudge passes the id on as a row.
    connect(group, &QButtonGroup::idClicked, this, &GCodeGeneratorDialog::btnResoluJudge);

    const QDir profiles(profilesDirPath());
    if (profiles.exists()) {
        // Sorted without regard to case and appended after the three preset rows; only valid names
        // that have a config file are listed.
        const QStringList names =
            profiles.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            if (isValidCustomProfileName(name) && QFileInfo(customProfilePath(name)).isFile())
                ui->comboBox_Profile->addItem(name);
        }
    }

    if (settings.current.resolution == 3) {
        const int row = customRowOf(settings.customProfileName);
        // A saved custom name that is no longer listed falls back to the last row, which is row 2
        // when there are no custom folders. The profile handler runs here unblocked and sets the
        // custom name and frames for that row.
        ui->comboBox_Profile->setCurrentIndex(row >= 0 ? row : ui->comboBox_Profile->count() - 1);
    }
    applySettingsToUi(false);
}

GCodeGeneratorDialog::~GCodeGeneratorDialog()
{
    // Cleared first, so nothing calling the callback can reach the widgets deleted next.
    settings.readSettingsFromUi = nullptr;
    delete ui;
}

int GCodeGeneratorDialog::customRowOf(const QString& name) const
{
    // Starts at row 3 so that only custom rows can match; returns -1 when the name is not listed.
    for (int row = 3; row < ui->comboBox_Profile->count(); ++row) {
        if (ui->comboBox_Profile->itemText(row) == name)
            return row;
    }
    return -1;
}

void GCodeGeneratorDialog::applySingleExtruderLayout()
{
    // With one extruder, the left-side controls are hidden and the right side is relabelled as the
    // only extruder.
    for (QWidget* w : {static_cast<QWidget*>(ui->label_LeftMate), static_cast<QWidget*>(ui->comboBox_LeftMate),
                       static_cast<QWidget*>(ui->comboBox_Raft), static_cast<QWidget*>(ui->comboBox_Supp),
                       static_cast<QWidget*>(ui->label_LeftDia), static_cast<QWidget*>(ui->dSB_LFilaDia),
                       static_cast<QWidget*>(ui->label_LeftE), static_cast<QWidget*>(ui->sB_LTemp)})
        w->hide();
    ui->checkBox_Raft->show();
    ui->checkBox_Supp->show();
    ui->label_RightMate->setText(tr("Material:"));
    ui->label_RightDia->setText(tr("Filament Diameter(mm):"));
    ui->label_RightE->setText(tr("Extruder:"));
}

void GCodeGeneratorDialog::applySettingsToUi(bool useDefaults)
{
    const SlicingSettings r = useDefaults ? settings.defaults : settings.current;
    // These fire the material handlers, which set temperatures and fan enabling; the temperatures
    // and fan state are set again below, so the saved values win.
    ui->comboBox_LeftMate->setCurrentIndex(r.leftMaterial);
    ui->comboBox_RightMate->setCurrentIndex(r.rightMaterial);

    // Defaults still select the current custom name when their resolution is 3.
    if (r.resolution == 3) {
        // Blocked so the handler does not overwrite mode or the custom name while the row is
        // restored.
        const QSignalBlocker block(ui->comboBox_Profile);
        const int row = customRowOf(settings.customProfileName);
        ui->comboBox_Profile->setCurrentIndex(row >= 0 ? row : ui->comboBox_Profile->count() - 1);
    } else {
        // A change of preset row fires the profile handler, which loads that preset's infill,
        // layer height and shells; the values from r set further down replace them.
        ui->comboBox_Profile->setCurrentIndex(r.resolution);
    }

    ui->ckbDoFanCommand->setChecked(r.doFanCommand);
    ui->sbFanLayer->setEnabled(r.doFanCommand);
    ui->sbFanLayer->setValue(r.fanLayer);

    if (!settings.isDual) {
        applySingleExtruderLayout();
        // With one extruder, raft and support are stored as 3 when checked and 0 when not; with
        // two extruders they keep the combo index.
        ui->checkBox_Raft->setChecked(r.raft == 3);
        ui->checkBox_Supp->setChecked(r.support == 3);
    } else {
        ui->comboBox_Raft->setCurrentIndex(r.raft);
        ui->comboBox_Supp->setCurrentIndex(r.support);
        ui->checkBox_Raft->hide();
        ui->checkBox_Supp->hide();
    }
    ui->checkBox_Purgewall->setChecked(r.purgeWall);
    ui->frame_Adva->setVisible(ui->pushButton_adva->isChecked());

    ui->dSB_InfillDesity->setValue(r.infillDensity);
    ui->dSB_LayerHeight->setValue(r.layerHeight);
    ui->sB_NumOfShells->setValue(r.numberOfShells);
    ui->sB_ExtFeedrate->setValue(r.extrudFeedrate);
    ui->sB_TraFeedrate->setValue(r.travelFeedrate);
    ui->dSB_LFilaDia->setValue(r.filamentDiameterLeft);
    ui->dSB_RFilaDia->setValue(r.filamentDiameterRight);
    ui->sB_LTemp->setValue(r.extruderTempLeft);
    ui->sB_RTemp->setValue(r.extruderTempRight);

    // Without a current machine type the compensation stays off.
    MachineConfig* machine = MachineConfigRegistry::instance()->current();
    // Auto-level is enabled only when a current machine type is loaded and compensates, and it is
    // checked only when r also asks for it.
    const bool compensate = machine && machine->isLoaded() && machine->doCompensate();
    ui->checkBox_Autolevel->setEnabled(compensate);
    ui->checkBox_Autolevel->setChecked(compensate && r.autoLevel);

    // pauseHeights() is not part of r: it is read here and assigned in readSettingsFromUi.
    ui->pauseAtZPos->setText(formatPauseHeights(pauseHeights()));
    adjustSize();
}

void GCodeGeneratorDialog::readSettingsFromUi()
{
    SlicingSettings& c = settings.current;
    c.leftMaterial = ui->comboBox_LeftMate->currentIndex();
    c.rightMaterial = ui->comboBox_RightMate->currentIndex();
    // Any custom row means resolution 3. Otherwise the checked radio button decides, and if none
    // is checked the old value stays.
    if (ui->comboBox_Profile->currentIndex() > 2)
        c.resolution = 3;
    else if (ui->radioButton_Low->isChecked())
        c.resolution = 0;
    else if (ui->radioButton_Standard->isChecked())
        c.resolution = 1;
    else if (ui->radioButton_High->isChecked())
        c.resolution = 2;
    if (!settings.isDual) {
        c.raft = ui->checkBox_Raft->isChecked() ? 3 : 0;
        c.support = ui->checkBox_Supp->isChecked() ? 3 : 0;
    } else {
        c.raft = ui->comboBox_Raft->currentIndex();
        c.support = ui->comboBox_Supp->currentIndex();
    }
    c.purgeWall = ui->checkBox_Purgewall->isChecked();
    c.infillDensity = ui->dSB_InfillDesity->value();
    c.layerHeight = ui->dSB_LayerHeight->value();
    c.numberOfShells = ui->sB_NumOfShells->value();
    c.extrudFeedrate = ui->sB_ExtFeedrate->value();
    c.travelFeedrate = ui->sB_TraFeedrate->value();
    c.filamentDiameterLeft = ui->dSB_LFilaDia->value();
    c.filamentDiameterRight = ui->dSB_RFilaDia->value();
    c.extruderTempLeft = ui->sB_LTemp->value();
    c.extruderTempRight = ui->sB_RTemp->value();
    c.autoLevel = ui->checkBox_Autolevel->isChecked();
    c.doFanCommand = ui->ckbDoFanCommand->isChecked();
    // A fan layer is stored only when the fan command is on; otherwise it is 0.
    c.fanLayer = c.doFanCommand ? ui->sbFanLayer->value() : 0;
    // The text is parsed and written back through the reference that pauseHeights() returns.
    pauseHeights() = parsePauseHeights(ui->pauseAtZPos->text());
}

bool GCodeGeneratorDialog::saveProfile()
{
    // Cleared first, so a failure reports only this save's reason.
    error.clear();
    return settings.saveProfile(&error);
}

void GCodeGeneratorDialog::on_pushButton_adva_clicked()
{
    ui->frame_Adva->setVisible(ui->pushButton_adva->isChecked());
    adjustSize();
}

void GCodeGeneratorDialog::on_pushButton_Cancel_clicked()
{
    close();
}

void GCodeGeneratorDialog::btnResoluJudge(int index)
{
    // Changing the row runs the profile handler, which loads the preset; if the row is already
    // current, no signal fires and only mode changes.
    settings.mode = index;
    ui->comboBox_Profile->setCurrentIndex(index);
}

void GCodeGeneratorDialog::on_pushButton_defaults_clicked()
{
    applySettingsToUi(true);
}

void GCodeGeneratorDialog::on_comboBox_Profile_currentIndexChanged(int index)
{
    // Rows 3 and up are custom: the name comes from the row text, and the preset controls are
    // disabled.
    const bool custom = index >= 3;
    if (custom) {
        settings.mode = 3;
        settings.customProfileName = ui->comboBox_Profile->itemText(index);
    } else {
        settings.mode = index;
        const Preset preset = presetOf(index);
        (index == 0 ? ui->radioButton_Low : index == 1 ? ui->radioButton_Standard : ui->radioButton_High)
            ->setChecked(true);
        // A preset row overwrites infill, layer height and shells with its own values; for
        // example, row 0 gives 0.1, 0.3 and 2.
        ui->dSB_InfillDesity->setValue(preset.infill);
        ui->dSB_LayerHeight->setValue(preset.layer);
        ui->sB_NumOfShells->setValue(preset.shells);
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->radioButton_Low), static_cast<QWidget*>(ui->radioButton_Standard),
                       static_cast<QWidget*>(ui->radioButton_High), static_cast<QWidget*>(ui->checkBox_Raft),
                       static_cast<QWidget*>(ui->checkBox_Supp), static_cast<QWidget*>(ui->checkBox_Purgewall),
                       static_cast<QWidget*>(ui->comboBox_Raft), static_cast<QWidget*>(ui->comboBox_Supp)})
        w->setEnabled(!custom);
    // The two frames swap, and adjustSize resizes the dialog to fit.
    ui->frame_Profile->setVisible(custom);
    ui->frame_Solution->setVisible(!custom);
    adjustSize();
}

void GCodeGeneratorDialog::on_pushButton_CreProfile_clicked()
{
    // Both create buttons run the same action.
    on_pushButton_mCreProfile_clicked();
}

void GCodeGeneratorDialog::on_pushButton_mCreProfile_clicked()
{
    CreateProfileDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Appended as the last row rather than in sorted order, and selected so the handler makes it
    // the current custom profile.
    ui->comboBox_Profile->addItem(dialog.profileName);
    ui->comboBox_Profile->setCurrentIndex(ui->comboBox_Profile->count() - 1);
}

void GCodeGeneratorDialog::removeProfileFolder(const QString& name)
{
    const QString folder = profilesDirPath() + name;
    const QFileInfo info(folder);
    bool complete;
    if (info.isSymLink()) {
        // The link only: its target belongs to someone else.
        complete = QFile::remove(folder);
    } else {
        // A real folder is removed only when its resolved path lies directly in the resolved
        // profiles folder under the same name, so a name that resolves elsewhere through links is
        // left alone. A missing profiles folder gives an empty root, and nothing is removed.
        const QString root = QDir(profilesDirPath()).canonicalPath();
        const QString canonical = info.canonicalFilePath();
        complete = !root.isEmpty() && QFileInfo(canonical).absolutePath() == root
                   && QFileInfo(canonical).fileName() == name && QDir(folder).removeRecursively();
    }
    // The result is checked on disk as well, so a partly removed folder still gives a warning.
    if (!complete || QFileInfo(folder).exists() || QFileInfo(folder).isSymLink())
        openSlicingWarning(this, tr("Delete Profile"),
                           tr("The profile folder %1 could not be removed completely.").arg(folder.toHtmlEscaped()));
}

void GCodeGeneratorDialog::on_pushButton_delete_clicked()
{
    const QString name = settings.customProfileName;
    if (!isValidCustomProfileName(name))
        return;
    const QString folder = profilesDirPath() + name;
    // When neither a folder nor a link is left, no question is asked and only the row is dropped
    // below.
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
        QMessageBox box(QMessageBox::Question, tr("question"),
                        "<div><font size='+1'>" + tr("Are you sure to delete \"%1\".").arg(name.toHtmlEscaped())
                            + "</font></div><div><font>" + tr("This action cannot be undone.") + "</font></div>",
                        QMessageBox::NoButton, this);
        // Only clicking Delete goes on; Keep is the default, and no escape button is set.
        QPushButton* keep = box.addButton(tr("Keep Profile"), QMessageBox::AcceptRole);
        QPushButton* remove = box.addButton(tr("Delete Profile"), QMessageBox::DestructiveRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
        box.exec();
        if (box.clickedButton() != remove)
            return;
        removeProfileFolder(name);
    }
    const int row = customRowOf(name);
    if (row >= 0)
        ui->comboBox_Profile->removeItem(row);
    settings.mode = 1;
    ui->comboBox_Profile->setCurrentIndex(1);
    // Called directly because setCurrentIndex emits nothing when row 1 is already current, and the
    // Standard preset and frames must be applied either way.
    on_comboBox_Profile_currentIndexChanged(1);
}

void GCodeGeneratorDialog::on_pushButton_Edit_clicked()
{
    const QString path = customProfilePath(settings.customProfileName);
    // An invalid name or a missing config file does nothing; otherwise the file goes to the
    // desktop's default handler.
    if (!isValidCustomProfileName(settings.customProfileName) || !QFileInfo(path).isFile())
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        openSlicingWarning(this, tr("Edit Profile"), tr("No program is set up to open %1.").arg(path.toHtmlEscaped()));
}

void GCodeGeneratorDialog::on_comboBox_LeftMate_currentIndexChanged(int index)
{
    // Choosing a material replaces the left temperature with that material's value from
    // materialTemperature.
    ui->sB_LTemp->setValue(materialTemperature(index));
}

void GCodeGeneratorDialog::on_comboBox_RightMate_currentIndexChanged(int index)
{
    ui->sB_RTemp->setValue(materialTemperature(index));
    // Fan controls are usable only for right material index 1, which overrides the fan-command
    // state set elsewhere.
    ui->ckbDoFanCommand->setEnabled(index == 1);
    ui->sbFanLayer->setEnabled(index == 1);
}

void GCodeGeneratorDialog::on_pushButton_Save_clicked()
{
    // On failure the dialog stays open and shows the escaped reason; on success it closes.
    if (!saveProfile()) {
        openSlicingWarning(this, tr("GCode Generator"),
                           tr("The slicer profile could not be made: %1").arg(error.toHtmlEscaped()));
        return;
    }
    close();
}

void GCodeGeneratorDialog::on_ckbDoFanCommand_clicked()
{
    // clicked fires only on user clicks, not on setChecked, which is why applySettingsToUi sets
    // this enabling itself.
    ui->sbFanLayer->setEnabled(ui->ckbDoFanCommand->isChecked());
}
