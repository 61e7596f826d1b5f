#pragma once

#include <QString>
#include <map>
#include <memory>
#include <mutex>

class MachineConfig;

// The process-wide cache of machine types and the current type, remembered in
// machineDirPath() + "Config.json" when that file exists. Reached from the GUI and the
// printer thread; one mutex guards the map, the current type and Config.json.
// Objects handed out are never removed, so their pointers stay valid.
class MachineConfigRegistry {
public:
    static MachineConfigRegistry* instance();
    // Tests only: the next instance() is a fresh registry reading Config.json anew. The
    // old one is leaked on purpose, since pointers it handed out must stay valid.
    static void replaceInstanceForTesting();

    MachineConfigRegistry();
    MachineConfigRegistry(const MachineConfigRegistry&) = delete;
    MachineConfigRegistry& operator=(const MachineConfigRegistry&) = delete;

    // The cached type, else a newly loaded one; null when its profile does not exist
    // (not remembered, so a later call tries again).
    MachineConfig* configFor(const QString& group, const QString& type);
    MachineConfig* configFor(const QString& type);
    // Null while no loadable type is current.
    MachineConfig* current();
    // Any name is taken; always true.
    bool setCurrentType(const QString& type);
    // Makes the first loaded type (by name, case-sensitive order) with this product id
    // and isDual() == (toolCount == 2) current; false, changing nothing, when none matches.
    bool selectByPid(int pid, int toolCount);

private:
    MachineConfig* configForLocked(const QString* group, const QString& type);
    void saveLastTypeLocked();

    std::mutex mutex;
    std::map<QString, std::unique_ptr<MachineConfig>> configs;
    QString currentType;
};
