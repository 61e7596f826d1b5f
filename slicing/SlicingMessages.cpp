/*
 * Shows non-blocking warnings for the slicing code, logging each one, and picks the widget such a
 * warning belongs to.
 */
#include "SlicingMessages.h"

#include <QDebug>
#include <QMessageBox>
#include <QWidget>

void openSlicingWarning(QWidget* parent, const QString& title, const QString& text, const QString& details)
{
    qWarning().noquote() << title << ":" << text << details;
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (!details.isEmpty())
        box->setDetailedText(details);
    // open() returns at once; WA_DeleteOnClose frees the box when it is closed.
    box->open();
}

QWidget* messageParentFor(QWidget* dialog)
{
    if (dialog->isVisible() || !dialog->parentWidget())
        return dialog;
    return dialog->parentWidget();
}
