#pragma once

#include "PrinterTiming.h"
#include "SimPrinter.h"
#include "serialports.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The printer timing of the tests: replies are read for a second, also through the handshake's
// time-out, which stays for the print, so that a reply made late by a busy machine is still
// read; short waits between handshake tries and while disconnected.
PrinterTiming testPrinterTiming();

// The fault that spec names; a bad spec fails the test.
psim::Fault simFault(const std::string& spec);
// cfg with the fault that spec names added.
psim::SimConfig withFault(const std::string& spec, psim::SimConfig cfg = {});

// The job's actions as a host sends them, in order (a 153 cut to its sent form).
std::vector<psim::Bytes> jobActions(const QByteArray& x3g);

// A job streamed to the simulated printer, judged by the printer's own record.
struct StreamVerdict {
    bool inOrder = true;   // every accepted action was the job's next one or a repeat of the one before
    size_t reached = 0;    // job actions taken
    int repeats = 0;       // extra copies in all
    int flagged = 0;       // repeats after a reply the printer lost by a fault
    int late = 0;          // repeats after a reply that left later than the host's read time-out,
                           // or after the resend had already come in
    int unexplained = 0;   // repeats the record does not explain
    std::string firstUnexplained;
};

// noisyLine: the line carried noise, so a reply can be lost to it; any repeat of the action
// just sent is then a resend.
StreamVerdict judgeStream(const psim::SimPrinter& sim, const std::vector<psim::Bytes>& job, int hostReadTimeoutMs,
                          bool noisyLine = false);
