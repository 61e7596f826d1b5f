/*
 * Builds the text of a failed export, naming the target only once.
 */
#include "ExportFailure.h"

#include <QCoreApplication>

QString exportFailureText(const QString& target, const QString& error)
{
    const QString prefix = target + QStringLiteral(": ");
    // For example, target /a.g with error "/a.g: disk full" gives "Could not export to /a.g: disk
    // full".
    const QString why = error.startsWith(prefix) ? error.mid(prefix.size()) : error;
    return QCoreApplication::translate("ExportFailure", "Could not export to %1: %2").arg(target, why);
}
