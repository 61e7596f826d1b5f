#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class CreateProfileDialog;
}

// Creates a custom own-slicer profile: a new folder below the profiles folder holding
// a copy of one of the six base profiles as "vuviduvuri.config".
class CreateProfileDialog : public QDialog {
    Q_OBJECT

public:
    explicit CreateProfileDialog(QWidget* parent = nullptr);
    ~CreateProfileDialog() override;

    // The trimmed name of the profile made; valid once exec() returned Accepted.
    QString profileName;

private slots:
    void on_comboBox_Template_currentIndexChanged(int index);
    void on_lineEdit_Name_textChanged(const QString& arg1);
    void on_pushButton_create_clicked();
    void on_pushButton_close_clicked();

private:
    void critical(const QString& headline, const QString& detail);

    Ui::CreateProfileDialog* ui;
    QString templatePath;
};
