#pragma once

#include <QString>

class QWidget;

// A warning box opened without waiting and deleted when closed; details may be empty.
void openSlicingWarning(QWidget* parent, const QString& title, const QString& text,
                        const QString& details = QString());

// The parent for a dialog's message: the dialog while it is shown, else its parent
// (the main window of a hidden dialog), else the dialog itself.
QWidget* messageParentFor(QWidget* dialog);
