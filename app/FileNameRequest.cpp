/*
 * Routes open and save file-name requests either to a replaceable function or, when none is set,
 * to Qt's modal file dialogs. Each kind keeps its function in a function-local static that is
 * created on first use. The ask functions and the setters reach the same static through the same
 * accessor, so a function that is set takes effect for every later request.
 */
#include "FileNameRequest.h"

#include <QFileDialog>

namespace {

FileNameFunction& openFunction()
{
    static FileNameFunction function;
    return function;
}

FileNameFunction& saveFunction()
{
    static FileNameFunction function;
    return function;
}

} // namespace

QString askOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    if (openFunction())
        return openFunction()(parent, title, folder, filter);
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString askSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    if (saveFunction())
        return saveFunction()(parent, title, folder, filter);
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

FileNameFunction setOpenFileNameFunction(FileNameFunction function)
{
    // The old function is moved out before the new one is stored, so the caller can put it back
    // later; the moved-from static is overwritten on the next line, so its leftover state never
    // matters.
    FileNameFunction previous = std::move(openFunction());
    openFunction() = std::move(function);
    return previous;
}

FileNameFunction setSaveFileNameFunction(FileNameFunction function)
{
    FileNameFunction previous = std::move(saveFunction());
    saveFunction() = std::move(function);
    return previous;
}
