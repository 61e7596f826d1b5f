// Streams the cube job through the printer thread to the simulated printer paced at
// 115200 baud and compares the time with the wire-time floor of the bytes moved.
#include "SimPrinter.h"
#include "VornMachine.h"
#include "serialports.h"

#include <Folders.h>
#include <ProgramRunner.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Debug output is switched off, so it is not written during the timed stream.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    setAppDirPathForTesting(dir.path());
    const QString x3g = dir.path() + "/cube.x3g";
    // Converts the cube fixture into the x3g file that is streamed.
    const ProgramResult gpx = runProgram(
        "gpx", {"-m", "zd", QStringLiteral(TOLVEX_SOURCE_DIR "/tests/printer/fixtures/cube.gcode"), x3g}, dir.path(),
        60000);
    if (!gpx.succeeded()) {
        std::fprintf(stderr, "gpx failed\n");
        return 2;
    }

    psim::SimConfig cfg;
    cfg.link = (dir.path() + "/ttyVORN0").toStdString();
    // Pacing is on, with no turnaround or drain delay, so only the byte rate slows the simulated
    // printer.
    cfg.paced = true;
    cfg.turnaroundMs = 0;
    cfg.drainMs = 0;
    psim::SimPrinter sim(cfg);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "printer_sim: %s\n", error.c_str());
        return 2;
    }
    SerialPortEntry entry;
    entry.portName = QString::fromStdString(cfg.link);
    entry.manufacturer = "Vorn";
    // The simulated link is offered as an extra serial port, which the printer thread can find.
    setExtraSerialPortsForTesting([entry]() { return QList<SerialPortEntry>{entry}; });

    VornMachine machine;
    PrinterTiming timing;
    timing.handshakeRetryWaitMs = 100;
    timing.disconnectedSleepMs = 20;
    machine.thread.setTiming(timing);
    bool ended = false;
    // The signal comes from the printer thread, while app lives in this thread. The lambda
    // therefore runs only when this thread processes events.
    QObject::connect(&machine.thread, &VornMachineThread::processOnlinePrint, &app, [&](int code) {
        if (code == PrintEnded)
            ended = true;
    });
    machine.thread.start();
    QElapsedTimer wait;
    wait.start();
    // Waits up to 20 s for the printer thread to report ready.
    while (!machine.thread.isReady() && wait.elapsed() < 20000)
        QThread::msleep(5);
    if (!machine.thread.isReady()) {
        std::fprintf(stderr, "printer not ready\n");
        return 2;
    }
    // Settling time and log clearing keep the handshake's traffic out of the measured counts.
    QThread::msleep(100);
    sim.clearLogs();
    const psim::SimCounters before = sim.counters();
    QElapsedTimer clock;
    clock.start();
    machine.printFile(x3g);
    while (!ended && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = clock.elapsed() / 1000.0;
    const psim::SimCounters after = sim.counters();
    if (!ended) {
        std::fprintf(stderr, "the print did not end\n");
        return 2;
    }
    const double bytes = static_cast<double>((after.bytesIn - before.bytesIn) + (after.bytesOut - before.bytesOut));
    // Each byte costs 10 bits on the wire (start, 8 data, stop) at 115200 baud. For example,
    // 1,152,000 bytes give a 100 s floor, and 110 s elapsed gives a ratio of 1.10, which passes.
    const double floor = bytes * 10.0 / 115200.0;
    const double ratio = elapsed / floor;
    const long commands = after.actions - before.actions;
    std::printf("bytes both ways: %.0f\n", bytes);
    std::printf("wire floor: %.2f s\n", floor);
    std::printf("elapsed: %.2f s\n", elapsed);
    std::printf("commands per second: %.0f\n", commands / elapsed);
    std::printf("stream: %.2f x wire-time floor (goal <= 1.15)\n", ratio);
    return ratio > 1.15 ? 1 : 0;
}
