#pragma once

#include "OwnSlicerSettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class GCodeGeneratorDialog;
}

// The own slicer's settings: materials, resolution or custom profile, raft, support,
// purge wall and the advanced values; lists, creates, opens and deletes custom
// profiles. The settings logic is OwnSlicerSettings'; this class shows and reads it.
class GCodeGeneratorDialog : public QDialog {
    Q_OBJECT

public:
    // extruderUsage: 0 all models on the left extruder, 1 all on the right, 2 both.
    explicit GCodeGeneratorDialog(int extruderUsage, QWidget* parent = nullptr);
    ~GCodeGeneratorDialog() override;

    // Reads the form, stores the settings and fills activeSlicerProfile. False, with
    // lastError() set and nothing stored, when the profile cannot be made. Shows nothing
    // and does not close the dialog (Save does).
    bool saveProfile();
    QString lastError() const { return error; }
    QStringList startSequence() const { return settings.startSequence(); }
    QStringList endSequence() const { return settings.endSequence(); }

    const OwnSlicerSettings& slicerSettings() const { return settings; }

private slots:
    void on_pushButton_adva_clicked();
    void on_pushButton_Cancel_clicked();
    void btnResoluJudge(int index);
    void on_pushButton_defaults_clicked();
    void on_comboBox_Profile_currentIndexChanged(int index);
    void on_pushButton_CreProfile_clicked();
    void on_pushButton_delete_clicked();
    void on_pushButton_Edit_clicked();
    void on_pushButton_mCreProfile_clicked();
    void on_comboBox_LeftMate_currentIndexChanged(int index);
    void on_comboBox_RightMate_currentIndexChanged(int index);
    void on_pushButton_Save_clicked();
    void on_ckbDoFanCommand_clicked();

private:
    void applySettingsToUi(bool useDefaults);
    void readSettingsFromUi();
    void applySingleExtruderLayout();
    // The row of a custom profile (from row 3 on), -1 when none.
    int customRowOf(const QString& name) const;
    void removeProfileFolder(const QString& name);

    Ui::GCodeGeneratorDialog* ui;
    OwnSlicerSettings settings;
    QString error;
};
