#include "PrinterTestSupport.h"
#include "TempAppTree.h"
#include "VornMachine.h"

#include <MachineConfigRegistry.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace {

struct Event {
    char kind; // 't' machine type, 'p' print code, '%' percent
    int value;
};

PrinterTiming testTiming()
{
    PrinterTiming t = testPrinterTiming();
    t.pollIntervalMs = 60000;
    t.idleWaitMs = 20;
    return t;
}

// The frame number of the first temperature poll after the first action; 0 when none came.
long firstPollAfterActions(const std::vector<psim::FrameRecord>& frames)
{
    bool actionSeen = false;
    for (const auto& frame : frames) {
        actionSeen |= frame.cmd >= 0x80;
        if (actionSeen && frame.cmd == 0x0A)
            return frame.index;
    }
    return 0;
}

// The first count whole commands of a job.
QByteArray prefixOf(const QByteArray& x3g, size_t count)
{
    QByteArray out;
    size_t n = 0;
    for (const psim::Bytes& command : psim::splitX3G(toBytes(x3g))) {
        if (n++ == count)
            break;
        out.append(reinterpret_cast<const char*>(command.data()), static_cast<int>(command.size()));
    }
    return out;
}

QStringList capturedLog;
QMutex capturedLogMutex;

void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&capturedLogMutex);
    capturedLog.append(text);
}

class RecordingDriverCommand : public DriverCommand {
public:
    RecordingDriverCommand(bool* ran, bool* deleted) : ranFlag(ran), deletedFlag(deleted) {}
    ~RecordingDriverCommand() override { *deletedFlag = true; }
    void execute(VornBaseDriver*) override { *ranFlag = true; }

private:
    bool* ranFlag;
    bool* deletedFlag;
};

} // namespace

class PrinterThread : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        quietPrinterIo();
        jobDir = new QTemporaryDir;
        cubeX3g = convertFixture("cube.gcode", jobDir->path());
        richX3g = convertFixture("rich.gcode", jobDir->path());
    }
    static void TearDownTestSuite()
    {
        delete jobDir;
        jobDir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(cubeX3g.isEmpty());
        writeTestMachines(tree, "No Pid");
    }

    void TearDown() override
    {
        machine.reset();
        if (!unplugged) {
            for (const Event& e : events)
                EXPECT_FALSE(e.kind == 't' && e.value == ConnectionLost) << "ConnectionLost without an unplug";
        }
    }

    QString writeJob(const QString& name, const QByteArray& data)
    {
        const QString path = jobDir->path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    void startThread(const PrinterTiming& timing = testTiming())
    {
        // The handshake's read time-out stays for the print.
        hostReadTimeoutMs = timing.handshakeReadTimeoutMs;
        machine = std::make_unique<VornMachine>();
        machine->thread.setTiming(timing);
        QObject::connect(&machine->thread, &VornMachineThread::updateMachineTypeFor, &receiver,
                         [this](int v) { events.push_back({'t', v}); });
        QObject::connect(&machine->thread, &VornMachineThread::processOnlinePrint, &receiver,
                         [this](int v) { events.push_back({'p', v}); });
        QObject::connect(&machine->thread, &VornMachineThread::processOnlinePercent, &receiver,
                         [this](int v) { events.push_back({'%', v}); });
        machine->thread.start();
    }

    VornMachineThread& thread() { return machine->thread; }

    // The whole job reached the printer in order; an action came twice in a row only where the
    // printer's record shows that the host could not have had its reply, so on a quiet machine
    // the log is the job exactly.
    ::testing::AssertionResult streamed(psim::SimPrinter& sim, const std::vector<psim::Bytes>& job,
                                        bool whole = true) const
    {
        const StreamVerdict v = judgeStream(sim, job, hostReadTimeoutMs);
        if (!v.inOrder)
            return ::testing::AssertionFailure() << "an action out of the job's order after " << v.reached
                                                 << " of " << job.size();
        if (whole ? v.reached != job.size() : v.reached >= job.size())
            return ::testing::AssertionFailure() << v.reached << " of " << job.size() << " actions";
        if (v.unexplained > 0)
            return ::testing::AssertionFailure() << v.unexplained << " repeats without a late or lost reply, first: "
                                                 << v.firstUnexplained;
        return ::testing::AssertionSuccess();
    }

    bool waitState(MachineState s, int ms = 5000)
    {
        return waitFor([&] { return thread().state() == s; }, ms);
    }

    int count(char kind, int value) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind && e.value == value;
        return n;
    }

    bool waitEvent(char kind, int value, int times = 1, int ms = 20000)
    {
        return waitFor([&] { return count(kind, value) >= times; }, ms);
    }

    static int framesWith(psim::SimPrinter& sim, int cmd)
    {
        int n = 0;
        for (const auto& f : sim.frames())
            n += f.cmd == cmd;
        return n;
    }

    // Streams a job to Ready again and checks the signals of one print.
    void printAndCheckSignals(const QString& path)
    {
        const size_t before = events.size();
        const int endedBefore = count('p', PrintEnded);
        machine->printFile(path);
        ASSERT_TRUE(waitEvent('p', PrintEnded, endedBefore + 1, 30000));
        EXPECT_TRUE(waitState(Ready));
        std::vector<Event> mine(events.begin() + static_cast<long>(before), events.end());
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine.front().kind, 'p');
        EXPECT_EQ(mine.front().value, PrintStarted);
        EXPECT_EQ(mine.back().kind, 'p');
        EXPECT_EQ(mine.back().value, PrintEnded);
        int last = -1;
        int started = 0;
        for (size_t i = 0; i < mine.size(); ++i) {
            if (mine[i].kind == '%') {
                EXPECT_GT(mine[i].value, last);
                last = mine[i].value;
            }
            started += mine[i].kind == 'p' && mine[i].value == PrintStarted;
        }
        EXPECT_EQ(started, 1);
        EXPECT_EQ(last, 100);
        // 100 comes in the pass before the end.
        ASSERT_GE(mine.size(), 2u);
        EXPECT_EQ(mine[mine.size() - 2].kind, '%');
    }

    static QTemporaryDir* jobDir;
    static QByteArray cubeX3g;
    static QByteArray richX3g;

    TempAppTree tree;
    int hostReadTimeoutMs = 0;
    QObject receiver;
    std::vector<Event> events;
    std::unique_ptr<VornMachine> machine;
    bool unplugged = false;
};

QTemporaryDir* PrinterThread::jobDir = nullptr;
QByteArray PrinterThread::cubeX3g;
QByteArray PrinterThread::richX3g;

TEST_F(PrinterThread, CubeStreamsFaithfully)
{
    SimHarness harness;
    startThread();
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(count('t', TypeIdentified), 1);
    EXPECT_EQ(configJsonCurrent(tree), QStringLiteral("Dual E414"));
    printAndCheckSignals(writeJob("cube.x3g", cubeX3g));
    EXPECT_TRUE(streamed(harness.sim(), jobActions(cubeX3g)));
    EXPECT_EQ(thread().state(), Ready);
}

TEST_F(PrinterThread, RichJobStreamsCompletely)
{
    SimHarness harness;
    startThread();
    ASSERT_TRUE(waitState(Ready));
    printAndCheckSignals(writeJob("rich.x3g", richX3g));
    const auto want = jobActions(richX3g);
    EXPECT_TRUE(streamed(harness.sim(), want));
    std::set<int> commands;
    for (const auto& a : want)
        commands.insert(a[0]);
    for (int c : {133, 146, 147, 149, 153, 156})
        EXPECT_TRUE(commands.count(c)) << c;
}

TEST_F(PrinterThread, FaultsLeaveTheLogEqualToTheFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> faults;
        int drainMs;
        size_t commands; // of the cube, from the start
    };
    const Case cases[] = {
        {"full buffer", {}, 5, 500},
        {"82 x3 then 81", {"every:300:reply:82x3"}, 0, SIZE_MAX},
        {"83 every 50th", {"every:50:reply:83"}, 0, SIZE_MAX},
        {"swallowed frames", {"every:500:swallow"}, 0, SIZE_MAX},
        {"dropped byte", {"every:200:drop-byte"}, 0, SIZE_MAX},
        {"noise", {"every:150:noise:200"}, 0, SIZE_MAX},
        {"flipped bits", {"every:90:flip-bit"}, 0, SIZE_MAX},
    };
    for (const Case& c : cases) {
        psim::SimConfig cfg;
        cfg.drainMs = c.drainMs;
        cfg.bufferBytes = 512;
        for (const std::string& spec : c.faults)
            cfg = withFault(spec, cfg);
        SimHarness harness("Vorn", cfg);
        events.clear();
        startThread();
        ASSERT_TRUE(waitState(Ready)) << c.name;
        const QByteArray job = c.commands == SIZE_MAX ? cubeX3g : prefixOf(cubeX3g, c.commands);
        machine->printFile(writeJob("job.x3g", job));
        ASSERT_TRUE(waitEvent('p', PrintEnded, 1, 40000)) << c.name;
        EXPECT_TRUE(streamed(harness.sim(), jobActions(job))) << c.name;
        if (c.faults.size() == 1 && c.faults[0].find("82x3") != std::string::npos) {
            // Each forced run: three refusals and the accepted fourth send of one command.
            const auto frames = harness.sim().frames();
            for (size_t i = 0; i + 3 < frames.size(); ++i) {
                if (frames[i].fault == "reply" && (i == 0 || frames[i - 1].fault != "reply")) {
                    EXPECT_EQ(frames[i].payload, frames[i + 3].payload) << c.name;
                    EXPECT_EQ(frames[i + 3].reply, 0x81) << c.name;
                }
            }
        }
        machine.reset();
    }
}

TEST_F(PrinterThread, LostRepliesGiveOneFlaggedDuplicateEach)
{
    // s3g has no sequence numbers. A lost reply makes the thread send its action again, and the
    // simulator flags that copy as a duplicate. On a busy machine a reply can also leave after the
    // thread's time-out: the thread then sends an action again that the printer had taken (an
    // unflagged repeat, which the record shows late), and that late reply can complete a later
    // send, whose own lost reply then needs no resend.
    for (const char* spec : {"every:97:drop-reply", "every:97:corrupt-reply-crc"}) {
        SimHarness harness("Vorn", withFault(spec));
        events.clear();
        PrinterTiming timing = testTiming();
        // Each lost reply costs one time-out.
        timing.readTimeoutMs = 400;
        timing.handshakeReadTimeoutMs = 400;
        startThread(timing);
        ASSERT_TRUE(waitState(Ready)) << spec;
        machine->printFile(writeJob("cube.x3g", cubeX3g));
        ASSERT_TRUE(waitEvent('p', PrintEnded, 1, 40000)) << spec;
        machine.reset();
        int lostOnActions = 0;
        for (const auto& frame : harness.sim().frames())
            lostOnActions += frame.cmd >= 0x80 && frame.fault == std::string(spec).substr(9);
        const int dups = static_cast<int>(harness.sim().counters().dups);
        EXPECT_TRUE(streamed(harness.sim(), jobActions(cubeX3g))) << spec;
        const StreamVerdict v = judgeStream(harness.sim(), jobActions(cubeX3g), hostReadTimeoutMs);
        EXPECT_EQ(v.flagged, dups) << spec;
        // Without a late reply, exactly one flagged duplicate per lost reply.
        EXPECT_LE(dups, lostOnActions) << spec;
        EXPECT_LE(lostOnActions - dups, v.late) << spec << ": lost " << lostOnActions << ", flagged " << dups;
        EXPECT_GT(dups, 20) << spec;
    }
}

TEST_F(PrinterThread, AFloodingPrinterGetsEveryActionBeforeThePrintEnds)
{
    // From the fourth action on the printer floods its side of the line, with success replies or
    // with random bytes, and goes on answering each frame. Polls run while Ready only, so the
    // line order shows whether the host wrote the whole job before it took the print as ended.
    for (const char* spec : {"actions:3:flood-ok", "actions:3:flood-random:11"}) {
        SCOPED_TRACE(spec);
        const bool random = std::string(spec).find("random") != std::string::npos;
        psim::SimConfig cfg;
        // Paced as a real printer answers, so that the flood has time to pile up, on a line
        // faster than the printer's to keep the test short.
        cfg.paced = true;
        cfg.byteMicros = 10;
        SimHarness harness("Vorn", withFault(spec, cfg));
        events.clear();
        PrinterTiming timing = testTiming();
        timing.pollIntervalMs = 100;
        startThread(timing);
        ASSERT_TRUE(waitState(Ready));
        const auto job = jobActions(cubeX3g);
        harness.sim().clearLogs();
        machine->printFile(writeJob("cube.x3g", cubeX3g));
        ASSERT_TRUE(waitEvent('p', PrintEnded, 1, 120000));
        ASSERT_TRUE(waitFor([&] { return firstPollAfterActions(harness.sim().frames()) > 0; }, 20000))
            << "no temperature poll after the print";
        machine.reset();
        EXPECT_EQ(count('t', ConnectionLost), 0) << "the connection was lost in the print";
        EXPECT_EQ(count('t', TypeIdentified), 1);
        EXPECT_GT(harness.sim().counters().floodBytes, 0u);
        // Noise can eat a reply, so there a repeat of the action just sent is a resend; success
        // replies come for every frame, so there only a late reply explains one.
        const StreamVerdict v = judgeStream(harness.sim(), job, hostReadTimeoutMs, random);
        EXPECT_TRUE(v.inOrder) << "out of order after " << v.reached << " of " << job.size();
        const auto frames = harness.sim().frames();
        std::string refused;
        for (const auto& frame : frames) {
            if (!frame.fault.empty() || !frame.crcOk)
                refused += " frame " + std::to_string(frame.index) + " " + frame.fault + (frame.crcOk ? "" : " crc");
        }
        EXPECT_EQ(v.reached, job.size()) << "frames the printer refused:" << refused;
        EXPECT_EQ(v.unexplained, 0) << v.firstUnexplained;
        // Every action was on the line before the first poll of the Ready printer.
        long lastAction = 0;
        for (const auto& frame : frames) {
            if (frame.cmd >= 0x80)
                lastAction = frame.index;
        }
        EXPECT_GT(firstPollAfterActions(frames), lastAction) << "an action came after the print had ended";
        std::cout << spec << ": " << job.size() << " actions, " << frames.size() << " frames, " << v.repeats
                  << " repeats, " << harness.sim().counters().floodBytes << " flood bytes" << std::endl;
    }
}

TEST_F(PrinterThread, PrintRequestWhilePrintingStartsNothing)
{
    psim::SimConfig cfg;
    cfg.drainMs = 3;
    SimHarness harness("Vorn", cfg);
    startThread();
    ASSERT_TRUE(waitState(Ready));
    const QString job = writeJob("part.x3g", prefixOf(cubeX3g, 400));
    machine->printFile(job);
    ASSERT_TRUE(waitState(Printing));
    machine->printFile(job);
    ASSERT_TRUE(waitEvent('p', PrintEnded, 1, 20000));
    EXPECT_EQ(count('p', PrintStarted), 1);
    EXPECT_TRUE(streamed(harness.sim(), jobActions(prefixOf(cubeX3g, 400))));
}

TEST_F(PrinterThread, PauseResumeAndCancel)
{
    psim::SimConfig cfg;
    cfg.drainMs = 2;
    SimHarness harness("Vorn", cfg);
    ASSERT_TRUE(MachineConfigRegistry::instance()->setCurrentType("No Pid"));
    startThread();
    ASSERT_TRUE(waitState(Ready));
    // Reached on a scan, the printer selects "Dual E414"; the cancel wait is the current type's.
    MachineConfigRegistry::instance()->setCurrentType("Slow Cancel");

    // While Ready: nothing sent, the codes still come.
    harness.sim().clearLogs();
    machine->pausePrint();
    machine->resumePrint();
    ASSERT_TRUE(waitEvent('p', PrintResumed));
    EXPECT_EQ(count('p', PrintPaused), 1);
    EXPECT_TRUE(harness.sim().frames().empty());
    machine->cancelPrint();
    ASSERT_TRUE(waitEvent('p', PrintEnded));
    ASSERT_EQ(harness.sim().frames().size(), 1u);
    EXPECT_EQ(harness.sim().frames()[0].cmd, 0x07);

    // Pause and resume a running job: no action between the two toggles, none lost.
    harness.sim().clearLogs();
    const QString job = writeJob("cube.x3g", cubeX3g);
    machine->printFile(job);
    ASSERT_TRUE(waitFor([&] { return harness.sim().actions().size() > 300; }, 10000));
    machine->pausePrint();
    ASSERT_TRUE(waitEvent('p', PrintPaused, 2));
    EXPECT_EQ(thread().state(), Paused);
    EXPECT_TRUE(harness.sim().paused());
    QThread::msleep(200);
    machine->resumePrint();
    ASSERT_TRUE(waitEvent('p', PrintResumed, 2));
    ASSERT_TRUE(waitFor([&] { return harness.sim().actions().size() > 600; }, 10000));
    {
        const auto frames = harness.sim().frames();
        std::vector<size_t> toggles;
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].cmd == 0x08)
                toggles.push_back(i);
        ASSERT_EQ(toggles.size(), 2u);
        EXPECT_EQ(toggles[1], toggles[0] + 1);
    }

    // Cancel while printing: toggle, the interval, abort, then silence.
    machine->cancelPrint();
    ASSERT_TRUE(waitEvent('p', PrintEnded, 2, 10000));
    EXPECT_TRUE(waitState(Ready));
    QThread::msleep(150);
    {
        const auto frames = harness.sim().frames();
        ASSERT_GE(frames.size(), 3u);
        const auto& last = frames.back();
        const auto& before = frames[frames.size() - 2];
        EXPECT_EQ(last.cmd, 0x07);
        EXPECT_EQ(before.cmd, 0x08);
        EXPECT_GE(last.ms - before.ms, 950);
    }
    EXPECT_TRUE(streamed(harness.sim(), jobActions(cubeX3g), false)) << "the cancelled job's part";

    // Cancel while paused: only the abort, so the job is not resumed first.
    harness.sim().clearLogs();
    machine->printFile(job);
    ASSERT_TRUE(waitFor([&] { return harness.sim().actions().size() > 100; }, 10000));
    machine->pausePrint();
    ASSERT_TRUE(waitEvent('p', PrintPaused, 3));
    machine->cancelPrint();
    ASSERT_TRUE(waitEvent('p', PrintEnded, 3));
    QThread::msleep(100);
    const auto frames = harness.sim().frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.back().cmd, 0x07);
    EXPECT_EQ(frames[frames.size() - 2].cmd, 0x08);
    EXPECT_EQ(framesWith(harness.sim(), 0x08), 1);
    EXPECT_EQ(thread().state(), Ready);
}

TEST_F(PrinterThread, UnplugDuringAPrintThenReplug)
{
    psim::SimConfig cfg = withFault("at:1500:unplug");
    cfg.replugAfterMs = 1500;
    SimHarness harness("Vorn", cfg);
    unplugged = true;
    startThread();
    ASSERT_TRUE(waitState(Ready));
    machine->printFile(writeJob("cube.x3g", cubeX3g));
    ASSERT_TRUE(waitFor([&] { return harness.sim().counters().unplugs == 1; }, 20000));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitState(Disconnected, 3000));
    EXPECT_LT(clock.elapsed(), 1100);
    ASSERT_TRUE(waitEvent('t', ConnectionLost));
    // The dead job ends before the connection is reported lost.
    EXPECT_EQ(count('p', PrintEnded), 1);
    const auto lost = std::find_if(events.begin(), events.end(),
                                   [](const Event& e) { return e.kind == 't' && e.value == ConnectionLost; });
    ASSERT_NE(lost, events.begin());
    EXPECT_EQ(std::prev(lost)->kind, 'p');
    EXPECT_EQ(std::prev(lost)->value, PrintEnded);

    ASSERT_TRUE(waitEvent('t', TypeIdentified, 2, 10000));
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(count('t', ConnectionLost), 1);
    harness.sim().clearLogs();
    harness.sim().clearFaults();
    printAndCheckSignals(writeJob("cube.x3g", cubeX3g));
    EXPECT_TRUE(streamed(harness.sim(), jobActions(cubeX3g)));
    EXPECT_EQ(count('t', ConnectionLost), 1);
}

TEST_F(PrinterThread, PortChoice)
{
    psim::SimConfig plainCfg;
    plainCfg.pid = 0xD314; // accepted only on a chosen port
    SimHarness brand("Vorn");
    SimHarness plain("Acme", plainCfg);
    // The brand port is listed first and wins over the chosen plain one.
    SimHarness::listPorts({brand.entry("Vorn Printers"), plain.entry("Acme")});
    startThread();
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(count('t', TypeIdentified), 1);
    thread().choosePort(plain.link());
    ASSERT_TRUE(waitEvent('t', ChosenPortConnected));
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(framesWith(plain.sim(), 0x00), 0);
    EXPECT_EQ(framesWith(brand.sim(), 0x00), 2);

    // Alone, the plain port connects as chosen, and a D314 is taken there.
    SimHarness::listPorts({plain.entry("Acme")});
    thread().choosePort(plain.link());
    ASSERT_TRUE(waitEvent('t', ChosenPortConnected, 2));
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(framesWith(plain.sim(), 0x00), 1);

    // A missing, a busy and a port that fails to open.
    QTemporaryDir notATty;
    QFile regular(notATty.path() + "/ttyFILE");
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    SerialPortEntry fileEntry;
    fileEntry.portName = regular.fileName();
    fileEntry.manufacturer = "Acme";
    SimHarness::listPorts({plain.entry("Acme", true), fileEntry});
    const QStringList bad = {"/nonexistent/ttyX", plain.link(), regular.fileName()};
    int failed = 0;
    for (const QString& port : bad) {
        thread().choosePort(port);
        ASSERT_TRUE(waitEvent('t', ChosenPortFailed, ++failed)) << port.toStdString();
        EXPECT_TRUE(waitState(Disconnected));
    }

    // Choosing while printing aborts the old printer's job and ends the print.
    SimHarness::listPorts({brand.entry("Vorn")});
    ASSERT_TRUE(waitState(Ready));
    brand.sim().clearLogs();
    machine->printFile(writeJob("cube.x3g", cubeX3g));
    ASSERT_TRUE(waitFor([&] { return brand.sim().actions().size() > 200; }, 10000));
    SimHarness::listPorts({plain.entry("Acme"), brand.entry("Vorn")});
    thread().choosePort(plain.link());
    ASSERT_TRUE(waitEvent('p', PrintEnded));
    ASSERT_TRUE(waitEvent('t', ChosenPortConnected, 3));
    const auto frames = brand.sim().frames();
    EXPECT_EQ(frames.back().cmd, 0x07);
    EXPECT_EQ(framesWith(brand.sim(), 0x08), 0);
    EXPECT_EQ(thread().state(), Ready);
}

TEST_F(PrinterThread, DroppingAChoiceBeforeReadyChangesNothing)
{
    SimHarness harness;
    startThread();
    ASSERT_TRUE(waitState(Ready));
    thread().clearChosenPort();
    QThread::msleep(200);
    EXPECT_EQ(thread().state(), Ready);
    EXPECT_EQ(framesWith(harness.sim(), 0x00), 1);

    // After a chosen connection, dropping the choice reconnects by scan.
    thread().choosePort(harness.link());
    ASSERT_TRUE(waitEvent('t', ChosenPortConnected));
    ASSERT_TRUE(waitState(Ready));
    thread().clearChosenPort();
    ASSERT_TRUE(waitEvent('t', TypeIdentified, 2));
    EXPECT_EQ(framesWith(harness.sim(), 0x00), 3);
}

TEST_F(PrinterThread, PollsTemperaturesOnlyWhileReady)
{
    SimHarness harness;
    PrinterTiming timing = testTiming();
    timing.pollIntervalMs = 100;
    startThread(timing);
    ASSERT_TRUE(waitState(Ready));
    QElapsedTimer ready;
    ready.start();
    int current = 0;
    int target = 0;
    const auto countQueries = [&] {
        current = 0;
        target = 0;
        for (const auto& f : harness.sim().frames()) {
            if (f.cmd == 0x0A) {
                current += f.payload[2] == 0x02;
                target += f.payload[2] == 0x20;
            }
        }
        return current;
    };
    // Three rounds for both tools, however slow the machine; never more than the interval allows.
    ASSERT_TRUE(waitFor([&] { return countQueries() >= 2 * 3; }, 10000));
    const qint64 elapsed = ready.elapsed();
    countQueries();
    EXPECT_GE(current, 2 * 3);
    EXPECT_LE(current, 2 * (elapsed / timing.pollIntervalMs + 2));
    // The snapshot may fall between a tool's two queries.
    EXPECT_GE(current - target, 0);
    EXPECT_LE(current - target, 1);

    harness.sim().clearLogs();
    machine->printFile(writeJob("cube.x3g", cubeX3g));
    ASSERT_TRUE(waitEvent('p', PrintEnded));
    const auto printing = harness.sim().frames();
    // A poll queued just before the start may run first; none may come in the middle.
    size_t firstAction = 0;
    while (firstAction < printing.size() && printing[firstAction].cmd < 0x80)
        ++firstAction;
    size_t lastAction = printing.size();
    while (lastAction > 0 && printing[lastAction - 1].cmd < 0x80)
        --lastAction;
    for (size_t i = firstAction; i < lastAction; ++i)
        EXPECT_NE(printing[i].cmd, 0x0A) << i;
}

TEST_F(PrinterThread, QueuedRequestsWaitForTheConnection)
{
    SimHarness harness;
    SimHarness::listPorts({});
    startThread();
    QThread::msleep(100);
    machine->printFile(writeJob("rich.x3g", richX3g));
    EXPECT_EQ(thread().queuedCodes(), QList<int>{PrintFile});
    QThread::msleep(200);
    EXPECT_EQ(thread().queuedCodes(), QList<int>{PrintFile});
    SimHarness::listPorts({harness.entry("Vorn")});
    ASSERT_TRUE(waitEvent('p', PrintEnded));
    EXPECT_EQ(count('p', PrintStarted), 1);
    EXPECT_TRUE(streamed(harness.sim(), jobActions(richX3g)));
}

TEST_F(PrinterThread, ShutdownDropsQueuedDriverCommands)
{
    SimHarness::listPorts({});
    startThread();
    bool ran = false;
    bool deleted = false;
    thread().schedule(VornMachineCommand(RunDriverCommand, QString(),
                                         std::make_unique<RecordingDriverCommand>(&ran, &deleted)));
    EXPECT_EQ(thread().queuedCodes(), QList<int>{RunDriverCommand});
    machineInstance = machine.get();
    {
        QMutexLocker lock(&capturedLogMutex);
        capturedLog.clear();
    }
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    machine.reset();
    qInstallMessageHandler(previous);
    EXPECT_EQ(machineInstance, nullptr);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(deleted);
    QMutexLocker lock(&capturedLogMutex);
    EXPECT_TRUE(capturedLog.contains("Thread quit safely"));
}

TEST_F(PrinterThread, UnreadableJobStartsAndEnds)
{
    SimHarness harness;
    startThread();
    ASSERT_TRUE(waitState(Ready));
    harness.sim().clearLogs();
    machine->printFile(jobDir->path() + "/absent.x3g");
    ASSERT_TRUE(waitEvent('p', PrintEnded));
    EXPECT_EQ(count('p', PrintStarted), 1);
    EXPECT_TRUE(harness.sim().actions().empty());
    EXPECT_EQ(thread().state(), Ready);
}

TEST_F(PrinterThread, HandshakeRetryIsNoConnectionLoss)
{
    psim::SimConfig cfg;
    cfg.version = "late:1";
    SimHarness harness("Vorn", cfg);
    startThread();
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(count('t', TypeIdentified), 1);
    QThread::msleep(200);
    EXPECT_EQ(thread().state(), Ready);
    EXPECT_EQ(count('t', ConnectionLost), 0);
}

TEST_F(PrinterThread, ChoiceDuringAHandshakeWaitsForTheNextPass)
{
    psim::SimConfig slowCfg;
    slowCfg.version = "late:2";
    SimHarness slow("Vorn", slowCfg);
    SimHarness plain("Acme");
    SimHarness::listPorts({slow.entry("Vorn"), plain.entry("Acme")});
    startThread();
    ASSERT_TRUE(waitFor([&] { return framesWith(slow.sim(), 0x00) >= 1; }, 5000));
    // The handshake takes two silent tries (about 600 ms); the slow printer leaves the list meanwhile.
    thread().choosePort(plain.link());
    SimHarness::listPorts({plain.entry("Acme")});
    ASSERT_TRUE(waitEvent('t', TypeIdentified));
    ASSERT_TRUE(waitEvent('t', ChosenPortConnected));
    ASSERT_TRUE(waitState(Ready));
    EXPECT_EQ(framesWith(plain.sim(), 0x00), 1);
    EXPECT_EQ(count('t', ChosenPortFailed), 0);
}
