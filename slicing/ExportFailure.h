#pragma once

#include <QString>

// The text of a failed export, "Could not export to <target>: <why>". The writers report
// "path: reason"; when that path is the target itself it is named once, so the text
// says which file failed and why without saying the target twice.
QString exportFailureText(const QString& target, const QString& error);
