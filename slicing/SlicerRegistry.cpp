/*
 * Keeps the process-wide slicer registry and hands work to the engine whose name matches the
 * current name, creating the Slic3r engine the first time it is asked for.
 */
#include "SlicerRegistry.h"

#include "SlicerSlic3r.h"

#include <QCoreApplication>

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
    // Only "slic3r" has an engine class here; it is created once, because the next call finds it
    // in the loop above.
    if (current == QLatin1String("slic3r")) {
        slicers.append(std::make_shared<SlicerSlic3r>());
        return slicers.last().get();
    }
    return nullptr;
}

QString SlicerRegistry::sliceAndConvert(const QStringList& files, SliceProgress* listener, QString* error)
{
    Slicer* slicer = currentSlicer();
    if (!slicer) {
        if (error)
            *error = QCoreApplication::translate("SlicerRegistry", "no slicer engine is named %1").arg(current);
        return QString();
    }
    const QString result = slicer->sliceToX3g(files, listener);
    // The engine's error is copied only when it gave no path.
    if (result.isEmpty() && error)
        *error = slicer->lastError();
    return result;
}
