/*
 * Keeps one registry per process, created on first use under its own lock, which loads each
 * machine type's profile at most once and hands out pointers that stay valid. Lookups, changes of
 * the current type and rewrites of Config.json all take the registry's mutex and then work through
 * the Locked helpers. The current type is only a name. It is read from Config.json at construction
 * and changed by setCurrentType or selectByPid, and current() resolves it to a loaded profile.
 */
#include "MachineConfigRegistry.h"

#include "Folders.h"
#include "JsonRead.h"
#include "MachineConfig.h"
#include "PrettyJsonWriter.h"

#include <QDebug>
#include <QFileInfo>
#include <atomic>

namespace {

std::atomic<MachineConfigRegistry*> registryInstance{nullptr};
std::mutex instanceMutex;

QString configJsonPath()
{
    return machineDirPath() + "Config.json";
}

// Type and group names are folder names; anything else would reach outside the
// machine folder.
bool isFolderName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\');
}

} // namespace

MachineConfigRegistry* MachineConfigRegistry::instance()
{
    // Fast path: the acquire load pairs with the release store below, so a registry seen here is
    // fully built.
    MachineConfigRegistry* registry = registryInstance.load(std::memory_order_acquire);
    if (registry)
        return registry;
    std::lock_guard<std::mutex> lock(instanceMutex);
    // Checked again under the lock, since another thread may have created the registry after the
    // first load.
    registry = registryInstance.load(std::memory_order_relaxed);
    if (!registry) {
        registry = new MachineConfigRegistry;
        registryInstance.store(registry, std::memory_order_release);
    }
    return registry;
}

void MachineConfigRegistry::replaceInstanceForTesting()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    registryInstance.store(new MachineConfigRegistry, std::memory_order_release);
}

MachineConfigRegistry::MachineConfigRegistry()
{
    std::lock_guard<std::mutex> lock(mutex);
    const QString path = configJsonPath();
    if (!QFileInfo(path).isFile())
        return;
    rapidjson::Document doc;
    if (parseJsonFile(path, doc) && doc.IsObject())
        currentType = jsonString(doc, {"default_last_type"});
}

MachineConfig* MachineConfigRegistry::configForLocked(const QString* group, const QString& type)
{
    // The cache is keyed by type name alone, so once a type is loaded any group passed later is
    // ignored.
    auto found = configs.find(type);
    if (found != configs.end())
        return found->second.get();
    if (!isFolderName(type) || (group && !isFolderName(*group)))
        return nullptr;
    auto config = group ? std::make_unique<MachineConfig>(*group, type) : std::make_unique<MachineConfig>(type);
    // A profile that fails to load is destroyed here and not cached, so the next call reads the
    // disk again.
    if (!config->isLoaded())
        return nullptr;
    if (!group)
        qDebug().noquote() << "machine type loaded:" << type;
    MachineConfig* result = config.get();
    configs.emplace(type, std::move(config));
    return result;
}

MachineConfig* MachineConfigRegistry::configFor(const QString& group, const QString& type)
{
    std::lock_guard<std::mutex> lock(mutex);
    return configForLocked(&group, type);
}

MachineConfig* MachineConfigRegistry::configFor(const QString& type)
{
    std::lock_guard<std::mutex> lock(mutex);
    return configForLocked(nullptr, type);
}

MachineConfig* MachineConfigRegistry::current()
{
    std::lock_guard<std::mutex> lock(mutex);
    return configForLocked(nullptr, currentType);
}

bool MachineConfigRegistry::setCurrentType(const QString& type)
{
    std::lock_guard<std::mutex> lock(mutex);
    currentType = type;
    saveLastTypeLocked();
    return true;
}

bool MachineConfigRegistry::selectByPid(int pid, int toolCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Only exactly two tools count as dual; 0, 1 or 3 all look for a single type.
    const bool wantDual = toolCount == 2;
    // Only types already loaded through configFor or current() are searched, in the map's name
    // order.
    for (const auto& entry : configs) {
        if (entry.second->pid() == pid && entry.second->isDual() == wantDual) {
            currentType = entry.first;
            saveLastTypeLocked();
            return true;
        }
    }
    return false;
}

void MachineConfigRegistry::saveLastTypeLocked()
{
    const QString path = configJsonPath();
    if (!QFileInfo(path).isFile())
        return; // the application never creates it: the choice lasts for this run
    rapidjson::Document doc;
    QString error;
    if (!parseJsonFile(path, doc, &error) || !doc.IsObject()) {
        qDebug().noquote() << "Config.json is not a JSON object, left as it is:" << path << error;
        return;
    }
    const QByteArray name = currentType.toUtf8();
    rapidjson::Value value(name.constData(), static_cast<rapidjson::SizeType>(name.size()), doc.GetAllocator());
    auto member = doc.FindMember("default_last_type");
    if (member != doc.MemberEnd())
        member->value = value;
    else
        doc.AddMember("default_last_type", value, doc.GetAllocator());
    if (!writePrettyJsonFile(path, doc, &error))
        qWarning().noquote() << "Config.json not rewritten:" << error;
}
