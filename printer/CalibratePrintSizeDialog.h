#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CalibratePrintSizeDialog;
}

// Scales the current machine type's steps per millimetre from a measured 20 mm test
// cube and saves the profile; Factory Reset puts the shipped profile back.
class CalibratePrintSizeDialog : public QDialog {
    Q_OBJECT

public:
    explicit CalibratePrintSizeDialog(QWidget* parent = nullptr);
    ~CalibratePrintSizeDialog() override;

private slots:
    void on_buttonBox_accepted();
    void on_reset_clicked();

private:
    std::unique_ptr<Ui::CalibratePrintSizeDialog> ui;
};
