#include "SlicerRegistry.h"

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
