#pragma once

#include <QString>

// Process-wide holder of the current slicer name: the lower-cased name of the chosen
// slicer folder, "zazirizaza" (the own slicer) until the user or the settings pick
// another. GUI thread only.
class SlicerRegistry {
public:
    static SlicerRegistry* instance();
    // Tests only: the next instance() is a fresh registry. The old one is leaked on
    // purpose, like the machine registry's.
    static void replaceInstanceForTesting();

    QString currentName() const { return current; }
    void setCurrentName(const QString& name) { current = name; }

private:
    SlicerRegistry() = default;

    QString current = QStringLiteral("zazirizaza");
};
