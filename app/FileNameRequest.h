#pragma once

#include <QString>
#include <functional>

class QWidget;

// The main window asks for file names through these, so a test can answer in place of
// Qt's modal file dialog. Arguments: parent, title, start folder, filter.
using FileNameFunction = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

QString askOpenFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
QString askSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
// Replaces the function; an empty one restores QFileDialog. Returns the previous one.
FileNameFunction setOpenFileNameFunction(FileNameFunction function);
FileNameFunction setSaveFileNameFunction(FileNameFunction function);
