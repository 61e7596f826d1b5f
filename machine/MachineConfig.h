#pragma once

#include <QString>
#include <QStringList>
#include <rapidjson/document.h>

struct SlicingSettings;

// One machine type, read from its profile <machine folder>/[<group>/]<type>/<type>.json.
// Created and owned by MachineConfigRegistry only. Name, dual flag, product id and
// pause-to-cancel interval are fixed after construction, so the printer thread may read
// them without a lock; everything else is for the GUI thread.
class MachineConfig {
public:
    // Type in a group folder.
    MachineConfig(const QString& group, const QString& type);
    // Type directly in the machine folder; its group name is the type name.
    explicit MachineConfig(const QString& type);
    ~MachineConfig();
    MachineConfig(const MachineConfig&) = delete;
    MachineConfig& operator=(const MachineConfig&) = delete;

    bool isLoaded() const { return loaded; }
    const QString& typeName() const { return typeNameValue; }
    const QString& group() const { return groupName; }
    bool sameType(const MachineConfig* other) const;
    bool isDual() const { return dual; }
    int pid() const { return productId; }
    bool doCompensate() const { return compensate; }
    bool nameLacks17() const { return lacks17; }
    int pauseToCancelInterval() const { return pauseInterval; }
    double platformX() const { return platformXmm; }   // mm
    double platformY() const { return platformYmm; }   // mm
    double platformZ() const { return platformZmm; }   // mm
    const QString& platformImage() const { return platformImagePath; }
    const QString& profilePath() const { return profileFilePath; }
    double startX() const { return startXmm; }         // mm
    double startY() const { return startYmm; }         // mm

    // Live from the document, so an unsaved calibration shows; 0 when absent.
    double stepsPerMmX() const;
    double stepsPerMmY() const;
    double stepsPerMmZ() const;

    // extruderUsage: 0 left only, 1 right only (or no model), 2 both. settings may be
    // null (read as all zero).
    QStringList startGCodeLines(const SlicingSettings* settings, int extruderUsage) const;
    QStringList endGCodeLines(const SlicingSettings* settings, int extruderUsage) const;

    // Writes gpxDirPath() + "gpx.ini" from the Single or Dual template and this type's
    // values; returns its path, or "" with error set (the template that cannot be read,
    // or the file that could not be written, and why).
    QString writeGpxIni(QString* error = nullptr) const;

    // Change axes.<axis>.steps_per_mm in memory only; nothing happens when it is absent.
    void setStepsPerMmX(double value);
    void setStepsPerMmY(double value);
    void setStepsPerMmZ(double value);

    // Keeps the profile as installed in profilePath() + ".factorySet" (first save only),
    // then writes the document atomically over the profile. False, with the profile
    // untouched and error set ("path: reason"), when the profile could not be read or
    // either step fails.
    bool saveJson(QString* error = nullptr);
    // Renames the factory copy over the profile and re-reads the document. True, with
    // nothing changed, when there is no factory copy.
    bool factoryReset();

private:
    bool loadJson(const QString& folder, const QString& type);
    double stepsPerMm(const char* axis) const;
    void setStepsPerMm(const char* axis, double value);
    QStringList lines(std::initializer_list<const char*> path) const;

    QString groupName;
    QString typeNameValue;
    double platformXmm = 0;
    double platformYmm = 0;
    double platformZmm = 0;
    bool dual = false;
    QString platformImagePath;
    QString profileFilePath;
    bool loaded = false;
    int productId = 0;
    bool compensate = false;
    bool lacks17 = false;
    rapidjson::Document document;
    double startXmm = 0;
    double startYmm = 0;
    int pauseInterval = 0;
};
