#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class Slicer;
class SliceProgress;

// Process-wide holder of the current slicer name: the lower-cased name of the chosen
// slicer folder, "zazirizaza" (the own slicer) until the user or the settings pick
// another; and of the slicer engines created so far. GUI thread only.
class SlicerRegistry {
public:
    static SlicerRegistry* instance();
    // Tests only: the next instance() is a fresh registry. The old one is leaked on
    // purpose, like the machine registry's.
    static void replaceInstanceForTesting();

    QString currentName() const { return current; }
    void setCurrentName(const QString& name) { current = name; }

    // The engine of the current name, created on first use ("slic3r"); null for the own
    // slicer and any other name.
    Slicer* currentSlicer();
    // Slices the STL files (left extruder's, then right's) and converts to X3G; "" when
    // there is no engine for the current name, or the run failed or was stopped, with
    // error set to why.
    QString sliceAndConvert(const QStringList& files, SliceProgress* listener, QString* error = nullptr);
    int slicerCount() const { return slicers.size(); }

private:
    SlicerRegistry() = default;

    QString current = QStringLiteral("zazirizaza");
    QVector<std::shared_ptr<Slicer>> slicers;
};
