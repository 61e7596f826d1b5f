#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

namespace Ui {
class Slic3rSettings;
}
class MachineConfig;
class Slice3rConfig;

// Edits the current machine type's Slic3r user ini: six basic fields, 32 more on two
// tabs. OK writes only the keys whose field the user changed (or, after Reset, whose
// default differs), so an OK without edits leaves the file as it was.
class Slic3rSettings : public QDialog {
    Q_OBJECT
public:
    explicit Slic3rSettings(QWidget* parent = nullptr);
    ~Slic3rSettings() override;

    bool isAdvancedShown() const { return advancedShown; }
    // The last warning shown (tests).
    QString lastWarning() const { return warningText; }

    // The ini keys in table order: six basic, then 32 advanced.
    static QStringList fieldKeys();

private slots:
    void on_BtnAdvanceSetting_clicked();
    void on_buttonBox_accepted();
    void on_btnReset_clicked();
    void on_checkBoxCooling_clicked();
    void on_checkBoxSupport_clicked();

private:
    void loadSettings();
    bool saveSettings();
    void fill(bool fromDefault);
    void applyEnableRules();
    void warn(const QString& text);

    Ui::Slic3rSettings* ui;
    bool advancedShown = false;
    MachineConfig* machine = nullptr;
    Slice3rConfig* config = nullptr;
    // Per key: the field's state after the last fill, and after a Reset the default's
    // raw text where it differs from the user's.
    QMap<QString, QString> shown;
    QMap<QString, QString> resetRaw;
    QString warningText;
};
