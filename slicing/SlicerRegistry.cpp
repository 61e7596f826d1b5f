#include "SlicerRegistry.h"

#include "SlicerSlic3r.h"

namespace {
SlicerRegistry* registry = nullptr;
}

SlicerRegistry* SlicerRegistry::instance()
{
    if (!registry)
        registry = new SlicerRegistry();
    return registry;
}

void SlicerRegistry::replaceInstanceForTesting()
{
    registry = new SlicerRegistry();
}

Slicer* SlicerRegistry::currentSlicer()
{
    for (const auto& slicer : slicers) {
        if (slicer->name() == current)
            return slicer.get();
    }
    if (current == QLatin1String("slic3r")) {
        slicers.append(std::make_shared<SlicerSlic3r>());
        return slicers.last().get();
    }
    return nullptr;
}

QString SlicerRegistry::sliceAndConvert(const QStringList& files, SliceProgress* listener)
{
    Slicer* slicer = currentSlicer();
    return slicer ? slicer->sliceToX3g(files, listener) : QString();
}
