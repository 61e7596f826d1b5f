// Machine profiles, "Config.json" and the own slicer's profiles: the JSON reader, the
// writer and the machine type's reads of one profile.
#include "FuzzSupport.h"

#include "Folders.h"
#include "JsonRead.h"
#include "MachineConfig.h"
#include "PrettyJsonWriter.h"
#include "SlicingSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    setAppDirPathForTesting(Fuzz::privateFolder());
    QDir().mkpath(machineDirPath() + "Fuzz");
    return 0;
}

namespace {

QByteArray written(const rapidjson::Value& value)
{
    QByteArray text;
    return prettyJsonText(value, text) ? text : QByteArray();
}

void readAndWriteBack(const QByteArray& bytes)
{
    rapidjson::Document doc;
    QString error;
    if (!parseJsonBytes(bytes, doc, &error)) {
        Fuzz::require(doc.IsNull() && !error.isEmpty(), "a refused document is null and says why");
        return;
    }
    // Whatever was read can be written, and the written text reads back to itself
    // (after the first round, which settles number forms such as -0).
    const QByteArray first = written(doc);
    Fuzz::require(!first.isEmpty(), "a read document can be written");
    rapidjson::Document again;
    Fuzz::require(parseJsonBytes(first, again), "the written text reads back");
    const QByteArray second = written(again);
    rapidjson::Document third;
    Fuzz::require(parseJsonBytes(second, third), "the written text reads back twice");
    Fuzz::require(written(third) == second, "the written text is stable");
}

void loadAsMachineProfile(const QByteArray& bytes)
{
    const QString profile = machineDirPath() + "Fuzz/Fuzz.json";
    Fuzz::writeFileOrDie(profile, bytes);
    QFile::remove(profile + ".factorySet");
    MachineConfig config("Fuzz");
    Fuzz::require(config.isLoaded(), "a profile that exists is loaded");
    SlicingSettings settings;
    settings.autoLevel = true;
    settings.raft = bytes.size() % 4;
    settings.support = bytes.size() / 4 % 4;
    for (int usage = 0; usage < 3; ++usage) {
        config.startGCodeLines(&settings, usage);
        config.endGCodeLines(&settings, usage);
    }
    config.setStepsPerMmX(config.stepsPerMmX() * 1.01);
    if (config.saveJson()) {
        rapidjson::Document saved;
        Fuzz::require(parseJsonFile(profile, saved) && saved.IsObject(), "a saved profile reads back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes = Fuzz::bytesOf(data, size);
    readAndWriteBack(bytes);
    loadAsMachineProfile(bytes);
    return 0;
}
