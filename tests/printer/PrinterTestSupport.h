#pragma once

#include "SimPrinter.h"
#include "serialports.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TempAppTree;

// A simulated printer on a fresh link path, listed through the port seam.
class SimHarness {
public:
    explicit SimHarness(const QString& manufacturer = QStringLiteral("Vorn"), psim::SimConfig config = {});
    ~SimHarness();

    psim::SimPrinter& sim() { return *printer; }
    QString link() const { return linkPath; }
    bool started() const { return ok; }
    // Replaces the listed test ports (the sim's own entry is the default).
    static void listPorts(const QList<SerialPortEntry>& entries);
    SerialPortEntry entry(const QString& manufacturer, bool busy = false) const;

private:
    QTemporaryDir dir;
    QString linkPath;
    std::unique_ptr<psim::SimPrinter> printer;
    bool ok = false;
};

// Machine types for the printer tests: "Dual E414" and "Single E414" (PID 0xE414),
// "Slow Cancel" (pause_to_cancel_interval 1), "No Pid" (no "PID"); "Config.json"
// names current. A fresh registry has them all loaded.
void writeTestMachines(TempAppTree& tree, const QString& current, int slowInterval = 1);
QString configJsonCurrent(TempAppTree& tree);

// gpx -m zd on a fixture; the X3G bytes, or empty with a test failure.
QByteArray convertFixture(const QString& fixtureName, const QString& outDir);
QString fixturePath(const QString& name);

psim::Bytes toBytes(const QByteArray& data);

// Runs the event loop until pred holds or timeoutMs passes.
bool waitFor(const std::function<bool()>& pred, int timeoutMs);

// Silences the per-byte trace; tests stream thousands of frames.
void quietPrinterIo();
