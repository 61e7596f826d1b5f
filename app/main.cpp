// Console Tolvex: lists the installed machine types until the window arrives.
#include "Folders.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

// Folder names sorted ignoring case, as the menus list them.
QStringList subFolders(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

void printType(const QString& group, const QString& type, const MachineConfig* config)
{
    if (!config) {
        std::printf("%s/%s (no profile)\n", qUtf8Printable(group), qUtf8Printable(type));
        return;
    }
    std::printf("%s/%s dual=%s pid=%d\n", qUtf8Printable(group), qUtf8Printable(type),
                config->isDual() ? "yes" : "no", config->pid());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The folder walk of the Device menu: a folder with sub-folders is a group.
    MachineConfigRegistry* registry = MachineConfigRegistry::instance();
    const QString machineDir = machineDirPath();
    for (const QString& entry : subFolders(machineDir)) {
        const QStringList types = subFolders(machineDir + entry);
        if (types.isEmpty()) {
            printType(entry, entry, registry->configFor(entry));
            continue;
        }
        for (const QString& type : types)
            printType(entry, type, registry->configFor(entry, type));
    }
    const MachineConfig* current = registry->current();
    std::printf("current: %s\n", current ? qUtf8Printable(current->typeName()) : "none");
    return 0;
}
