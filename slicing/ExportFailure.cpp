#include "ExportFailure.h"

#include <QCoreApplication>
#include <QDir>

QString exportFailureText(const QString& target, const QString& error)
{
    QString why = error;
    for (const QString& named : {target, QDir::toNativeSeparators(target)}) {
        const QString prefix = named + QStringLiteral(": ");
        if (why.startsWith(prefix)) {
            why = why.mid(prefix.size());
            break;
        }
    }
    return QCoreApplication::translate("ExportFailure", "Could not export to %1: %2").arg(target, why);
}
