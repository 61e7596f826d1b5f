#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// The about box: logo, developer line, version and rights line.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    void setDeveloperInfo(const QString& text);
    void setVersionInfo(const QString& text);
    void setRightInfo(const QString& text);

private:
    Ui::AboutDialog* ui;
};
