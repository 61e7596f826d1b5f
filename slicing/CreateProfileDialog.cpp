/*
 * Dialog that copies a chosen base config into a newly made folder under the profiles folder. The
 * template combo picks templatePath, and the name field enables the create button. The create
 * handler checks the name, makes the folder, then copies and compares the file, removing the
 * folder again if the copy goes wrong. profileName is set only on success, just before accept().
 */
#include "CreateProfileDialog.h"
#include "ui_CreateProfileDialog.h"

#include "AtomicFileWriter.h"
#include "Folders.h"
#include "SlicerProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Ordered like the rows of the template combo; an index is checked against these six before use.
const char* const kTemplates[] = {
    "vuviduvuri-low-abs.config",  "vuviduvuri-standard-abs.config", "vuviduvuri-high-abs.config",
    "vuviduvuri-low-pla.config",  "vuviduvuri-standard-pla.config", "vuviduvuri-high-pla.config",
};

// Reads both files whole; if either cannot be opened, the result is false.
bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.readAll() == fb.readAll();
}

} // namespace

CreateProfileDialog::CreateProfileDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::CreateProfileDialog)
{
    ui->setupUi(this);
    ui->pushButton_create->setEnabled(false);
    ui->comboBox_Template->setCurrentIndex(0);
    // Set directly, because selecting the row the combo already shows emits no change signal.
    templatePath = slicerConfigDirPath() + kTemplates[0];
}

CreateProfileDialog::~CreateProfileDialog()
{
    delete ui;
}

void CreateProfileDialog::on_comboBox_Template_currentIndexChanged(int index)
{
    // A cleared combo reports -1, which keeps the previous template.
    if (index >= 0 && index < 6)
        templatePath = slicerConfigDirPath() + kTemplates[index];
}

void CreateProfileDialog::on_lineEdit_Name_textChanged(const QString& arg1)
{
    ui->pushButton_create->setEnabled(!arg1.trimmed().isEmpty());
}

void CreateProfileDialog::critical(const QString& headline, const QString& detail)
{
    // headline and detail are placed into rich text, so callers escape any names they insert.
    QMessageBox::critical(this, tr("Critical"),
                          "<div><font size='+1'>" + headline + "</font></div><div><font>" + detail
                              + "</font></div>",
                          QMessageBox::Ok);
}

void CreateProfileDialog::on_pushButton_create_clicked()
{
    const QString name = ui->lineEdit_Name->text().trimmed();
    if (!isValidCustomProfileName(name)) {
        critical(tr("\"%1\" cannot be used as a profile name.").arg(name.toHtmlEscaped()),
                 tr("Use one folder name without \"/\" or \"\\\", not beginning with \".\", other than Low, "
                    "Standard or High."));
        return;
    }
    const QString root = profilesDirPath();
    const QString folder = root + name;
    // A dangling symbolic link does not count as existing, so it is checked separately and its
    // name is refused too.
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
        critical(tr("A Profile named %1 already exists.").arg(name.toHtmlEscaped()),
                 tr("Choose a different name for the profile."));
        return;
    }
    // removeFolder is passed as true only after this handler's own mkdir has succeeded, so the
    // lambda removes only a folder made here.
    auto fail = [&](const QString& reason, bool removeFolder) {
        if (removeFolder)
            QDir(folder).removeRecursively();
        critical(tr("The profile %1 could not be created.").arg(name.toHtmlEscaped()), reason.toHtmlEscaped());
    };
    if (!QDir().mkpath(root)) {
        fail(tr("The folder %1 could not be made.").arg(root), false);
        return;
    }
    // A new folder of our own: mkdir fails on anything already there.
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0) {
        // errno from the failed mkdir, for example when the folder appeared after the check above.
        fail(QString::fromLocal8Bit(std::strerror(errno)), false);
        return;
    }
    const QString target = folder + "/vuviduvuri.config";
    QString error;
    if (!copyFileAtomically(templatePath, target, &error)) {
        fail(tr("The template %1 could not be copied: %2").arg(templatePath, error), true);
        return;
    }
    // Compared byte for byte after the copy; an unreadable file on either side also counts as
    // incomplete.
    if (!sameBytes(templatePath, target)) {
        fail(tr("The copy of the template %1 is incomplete.").arg(templatePath), true);
        return;
    }
    profileName = name;
    accept();
}

void CreateProfileDialog::on_pushButton_close_clicked()
{
    close();
}
