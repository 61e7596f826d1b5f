/*
 * Fills the about box built from its form: the constructor creates the widgets, and each setter
 * puts its text into one label.
 */
#include "AboutDialog.h"

#include "ui_AboutDialog.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::setDeveloperInfo(const QString& text)
{
    ui->developeInfo->setText(text);
}

void AboutDialog::setVersionInfo(const QString& text)
{
    ui->versionInfo->setText(text);
}

void AboutDialog::setRightInfo(const QString& text)
{
    ui->rightInfo->setText(text);
}
