/*
 * Helpers shared by the printer tests. SimHarness starts a simulated printer on a link path inside
 * its own temporary folder and lists that path through the serial port seam. The other helpers
 * write machine-type files and reload the config registry, convert fixtures to X3G with gpx, pump
 * the event loop until a condition holds, and judge a streamed job from the simulator's own
 * records. The seam and the registry are process-wide, so a harness clears the seam in its
 * destructor and writeTestMachines replaces the registry instance.
 */
#include "PrinterTestSupport.h"

#include "TempAppTree.h"

#include <MachineConfigRegistry.h>
#include <ProgramRunner.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <gtest/gtest.h>

#include <sstream>
#include <unordered_map>

// The link path lies inside dir, a member constructed before linkPath and printer, so the folder
// exists before the simulator starts; start's error text goes into the test failure and ok keeps
// the result for started(). The port is listed even when start fails.
SimHarness::SimHarness(const QString& manufacturer, psim::SimConfig config)
{
    linkPath = dir.path() + QStringLiteral("/ttyVORN0");
    config.link = linkPath.toStdString();
    printer = std::make_unique<psim::SimPrinter>(config);
    std::string error;
    ok = printer->start(&error);
    EXPECT_TRUE(ok) << error;
    listPorts({entry(manufacturer)});
}

// The simulator is stopped before the seam is cleared; the temporary folder goes only after
// printer, since members are destroyed in reverse order.
SimHarness::~SimHarness()
{
    printer->stop();
    setExtraSerialPortsForTesting({});
}

// The lambda holds its own copy of entries, so the list stays valid after the caller's is gone.
void SimHarness::listPorts(const QList<SerialPortEntry>& entries)
{
    setExtraSerialPortsForTesting([entries]() { return entries; });
}

SerialPortEntry SimHarness::entry(const QString& manufacturer, bool busy) const
{
    SerialPortEntry e;
    e.portName = linkPath;
    e.manufacturer = manufacturer;
    e.busy = busy;
    return e;
}

namespace {

// A pid below 0 leaves out "PID", an interval of 0 leaves out the cancel interval, and dual adds
// empty A and B axes beside X; for example pid -1, dual true and interval 0 give only the axes
// object with X, A and B.
QByteArray machineJson(int pid, bool dual, int interval)
{
    QByteArray json = "{\n";
    if (pid >= 0)
        json += "  \"PID\": [" + QByteArray::number(pid) + "],\n";
    if (interval != 0)
        json += "  \"pause_to_cancel_interval\": " + QByteArray::number(interval) + ",\n";
    json += "  \"axes\": {\"X\": {\"platform_length\": 200, \"steps_per_mm\": 88.8}";
    if (dual)
        json += ", \"A\": {}, \"B\": {}";
    json += "}\n}\n";
    return json;
}

} // namespace

// ASSERT_* in this void function returns early on the first failure, leaving the later files
// unwritten.
void writeTestMachines(TempAppTree& tree, const QString& current, int slowInterval)
{
    struct Type {
        const char* name;
        int pid;
        bool dual;
        int interval;
    };
    const Type types[] = {{"Dual E414", 0xE414, true, 0},
                          {"Single E414", 0xE414, false, 0},
                          {"Slow Cancel", 0x1111, true, slowInterval},
                          {"No Pid", -1, true, 0}};
    for (const Type& t : types) {
        const QString name = QString::fromLatin1(t.name);
        ASSERT_TRUE(tree.writeFile("machine/" + name + "/" + name + ".json", machineJson(t.pid, t.dual, t.interval)));
    }
    ASSERT_TRUE(tree.writeFile("machine/Config.json",
                               "{\n    \"default_last_type\": \"" + current.toUtf8() + "\"\n}\n"));
    // The registry is replaced only after every file is written, so the new instance reads the
    // full set; each type must then resolve to a config.
    MachineConfigRegistry::replaceInstanceForTesting();
    for (const Type& t : types)
        ASSERT_NE(MachineConfigRegistry::instance()->configFor(QString::fromLatin1(t.name)), nullptr);
}

// Reads the value of "default_last_type" by finding the key, the colon after it and the next two
// quotes, without parsing the JSON; returns empty when the file cannot be opened.
QString configJsonCurrent(TempAppTree& tree)
{
    QFile file(tree.path() + "machine/Config.json");
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = file.readAll();
    const int key = text.indexOf("\"default_last_type\"");
    const int open = text.indexOf('"', text.indexOf(':', key) + 1);
    const int close = text.indexOf('"', open + 1);
    return QString::fromUtf8(text.mid(open + 1, close - open - 1));
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(TOLVEX_SOURCE_DIR "/tests/printer/fixtures/") + name;
}

QByteArray convertFixture(const QString& fixtureName, const QString& outDir)
{
    // completeBaseName drops only the last suffix: "part.a.gcode" becomes "part.a.x3g".
    const QString out = outDir + "/" + QFileInfo(fixtureName).completeBaseName() + ".x3g";
    // gpx runs with the output folder as working directory and a 60 second limit; its standard
    // error is shown if it fails.
    const ProgramResult result =
        runProgram(QStringLiteral("gpx"), {"-m", "zd", fixturePath(fixtureName), out}, outDir, 60000);
    EXPECT_TRUE(result.succeeded()) << result.standardError.toStdString();
    QFile file(out);
    // A missing output file fails the test here, even if gpx reported success.
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "gpx wrote no " << out.toStdString();
        return QByteArray();
    }
    return file.readAll();
}

psim::Bytes toBytes(const QByteArray& data)
{
    return psim::Bytes(data.begin(), data.end());
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Between checks it handles events for up to 5 ms and sleeps 2 ms; the time-out is looked at
    // only after pred fails, so a pred true on the first call returns true even with timeoutMs 0.
    while (!pred()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // Signals queued before the state changed are delivered too.
    QCoreApplication::processEvents();
    return true;
}

void quietPrinterIo()
{
    QLoggingCategory::setFilterRules(QStringLiteral("tolvex.printer.io.debug=false"));
}

PrinterTiming testPrinterTiming()
{
    PrinterTiming t;
    t.readTimeoutMs = 1000;
    t.handshakeReadTimeoutMs = 1000;
    t.handshakeRetryWaitMs = 50;
    t.disconnectedSleepMs = 50;
    return t;
}

psim::Fault simFault(const std::string& spec)
{
    psim::Fault f;
    EXPECT_TRUE(psim::parseFault(spec, f)) << spec;
    return f;
}

psim::SimConfig withFault(const std::string& spec, psim::SimConfig cfg)
{
    cfg.faults.push_back(simFault(spec));
    return cfg;
}

// Keeps only commands whose first byte is 0x80 or above and turns each into its sent form; lower
// command bytes stay out of the expected action list.
std::vector<psim::Bytes> jobActions(const QByteArray& x3g)
{
    std::vector<psim::Bytes> out;
    for (const psim::Bytes& command : psim::splitX3G(toBytes(x3g))) {
        if (command[0] >= 0x80)
            out.push_back(psim::sentForm(command));
    }
    return out;
}

StreamVerdict judgeStream(const psim::SimPrinter& sim, const std::vector<psim::Bytes>& job, int hostReadTimeoutMs,
                          bool noisyLine)
{
    const std::vector<psim::ActionRecord> log = sim.actions();
    // Frames are keyed by their index so each logged action can find the frame it came in and that
    // frame's reply time.
    std::unordered_map<long, psim::FrameRecord> frames;
    for (const psim::FrameRecord& f : sim.frames())
        frames[f.index] = f;
    StreamVerdict v;
    // Each logged action is either the job's next one, counted in reached, or a copy of the action
    // just before it; anything else ends the walk with inOrder false. The next-action test comes
    // first, so when a job holds two equal actions in a row the second copy counts as progress,
    // not a repeat.
    for (size_t i = 0; i < log.size(); ++i) {
        if (v.reached < job.size() && log[i].payload == job[v.reached]) {
            ++v.reached;
            continue;
        }
        if (i == 0 || log[i].payload != log[i - 1].payload) {
            v.inOrder = false;
            return v;
        }
        // s3g has no sequence numbers: an action whose reply the host did not get is sent
        // again and taken twice. The printer's record must show why the host did not get it.
        ++v.repeats;
        const psim::FrameRecord& first = frames[log[i - 1].frame];
        const psim::FrameRecord& again = frames[log[i].frame];
        if (log[i].dup) {
            ++v.flagged;
        } else if (first.replyMs < 0 || first.replyMs - first.ms >= hostReadTimeoutMs || again.ms <= first.replyMs) {
            ++v.late;
        } else if (!noisyLine) {
            // Only the first unexplained repeat is described; e.g. ms 100, replyMs 130 and
            // again.ms 1200 give "answered 30 ms after it came in, 1070 ms before the copy".
            if (v.unexplained++ == 0) {
                std::ostringstream why;
                why << "action " << v.reached << " again in frame " << again.index << ", though frame "
                    << first.index << " was answered " << first.replyMs - first.ms << " ms after it came in, "
                    << again.ms - first.replyMs << " ms before the copy";
                v.firstUnexplained = why.str();
            }
        }
    }
    return v;
}
