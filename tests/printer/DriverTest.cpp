/*
 * Tests the serial link and the Vorn driver against a simulated printer reached through
 * SimHarness, plus one test over a real pseudo-terminal. The SerialPortLink tests cover parameter
 * mapping, a closed or unlisted port, read time-outs, stale replies, frame order under a flooding
 * peer, and frames waiting when the line is full. DriverOverSim builds a fresh VornKordoSailfish
 * over each harness and checks resend counts by reply status, read limits against noise and
 * trickle, handshake retries, identification, cancel spacing and temperature polling.
 * Identification outcomes are compared through the codes the owner emits, which the fixture
 * records. Several checks first wait for the simulator's frame log, because the printer may read a
 * frame after the driver has returned.
 */
#include "PrinterTestSupport.h"
#include "SerialPortLink.h"
#include "TempAppTree.h"
#include "VornKordoSailfish.h"
#include "VornMachine.h"

#include <MachineConfigRegistry.h>

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <termios.h>
#include <unistd.h>

namespace {

// The 150 ms read time-out that the noise and trickle limits are measured against.
PrinterTiming shortReads()
{
    // Starts from the shared test timing, so only the read time-out differs from what the other
    // DriverOverSim tests use.
    PrinterTiming t = testPrinterTiming();
    t.readTimeoutMs = 150;
    return t;
}

} // namespace

TEST(SerialPortLink, ParityAndStopBits)
{
    struct Case {
        const char* parity;
        float stop;
        int wantParity;
        int wantStop;
    };
    // Stop bits are floats, so 1.5005 must still map to one and a half. The last case shows the
    // fallback: an unknown parity letter gives NoParity, and 3 stop bits gives OneStop.
    const Case cases[] = {{"E", 1, QSerialPort::EvenParity, QSerialPort::OneStop},
                          {"O", 1.5005f, QSerialPort::OddParity, QSerialPort::OneAndHalfStop},
                          {"N", 2.0f, QSerialPort::NoParity, QSerialPort::TwoStop},
                          {"x", 3, QSerialPort::NoParity, QSerialPort::OneStop}};
    for (const Case& c : cases) {
        // Each case starts from a fresh link built with N and 1 stop bit, so the expectations show
        // only what setParameters produced.
        SerialPortLink link("p", 115200, "N", 8, 1);
        link.setParameters("p", 115200, c.parity, 8, c.stop);
        EXPECT_EQ(link.parity, c.wantParity) << c.parity;
        EXPECT_EQ(link.stopBits, c.wantStop) << c.parity;
    }
}

TEST(SerialPortLink, UnlistedPortAndClosedDriver)
{
    SimHarness harness;
    // With no ports listed, open fails. The calls below check that a driver that never opened
    // reports type -1, reads nothing and reports no port error. A framed query gives NoReply,
    // while raw bytes starting with 0xD5 give GenericError. bytesIn of 0 shows that nothing
    // reached the simulator.
    SimHarness::listPorts({});
    VornKordoSailfish driver(nullptr);
    EXPECT_FALSE(driver.open(QSerialPortInfo(), harness.link()));
    EXPECT_EQ(driver.type(), -1);
    EXPECT_TRUE(driver.readByte().isEmpty());
    driver.write(s3gFrame({0x00, 0x28, 0x00}));
    driver.setReadTimeout(10);
    EXPECT_FALSE(driver.hasPortError());
    EXPECT_EQ(driver.transact(s3gFrame({0x86, 1}), 5, false).status(), ReplyStatus::NoReply);
    EXPECT_EQ(driver.transact(QByteArray("\xD5\x00", 2), 5, false).status(), ReplyStatus::GenericError);
    EXPECT_EQ(harness.sim().counters().bytesIn, 0u);

    // Once the harness port is listed, the first open succeeds. A second open on the same driver
    // must fail.
    SimHarness::listPorts({harness.entry("plain")});
    EXPECT_TRUE(driver.open(QSerialPortInfo(), harness.link()));
    EXPECT_FALSE(driver.open(QSerialPortInfo(), harness.link())); // "driver has other type"
}

TEST(SerialPortLink, SilentReadTimeoutIsNoPortErrorButUnplugIs)
{
    SimHarness harness;
    VornKordoSailfish driver(nullptr);
    ASSERT_TRUE(driver.open(QSerialPortInfo(), harness.link()));
    QElapsedTimer clock;
    clock.start();
    // This driver uses its default timing. A read with no reply must end between 400 and 1100 ms,
    // and a plain time-out must not count as a port error.
    EXPECT_TRUE(driver.readByte().isEmpty());
    EXPECT_LT(clock.elapsed(), 1100);
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_FALSE(driver.hasPortError());
    // The next exchange still works after the time-out.
    EXPECT_TRUE(driver.sendQuery(s3gFrame({0x00, 0x28, 0x00})).isSuccess());
    EXPECT_FALSE(driver.hasPortError());

    // After the unplug, reads repeat until a port error shows, capped at 1500 ms. The 1100 ms
    // check requires the error to appear within about one read time-out.
    harness.sim().unplug();
    clock.restart();
    while (!driver.hasPortError() && clock.elapsed() < 1500)
        driver.readByte();
    EXPECT_TRUE(driver.hasPortError());
    EXPECT_LT(clock.elapsed(), 1100);
}

TEST(SerialPortLink, LateReplyOfEarlierTransactionIsDropped)
{
    SimHarness harness;
    VornKordoSailfish driver(nullptr, testPrinterTiming());
    ASSERT_TRUE(driver.open(QSerialPortInfo(), harness.link()));
    driver.setReadTimeout(1000);
    // Frame 1's reply arrives again 30 ms later; frame 2 asks for the version.
    harness.sim().addFault(simFault("at:1:stale:30"));
    harness.sim().addFault(simFault("at:2:delay:60"));
    EXPECT_TRUE(driver.sendQuery(s3gFrame({0x02})).isSuccess());
    // Frame 2 goes out once the stale copy has been sent.
    const uint64_t oneReply = harness.sim().counters().bytesOut;
    ASSERT_TRUE(waitFor([&] { return harness.sim().counters().bytesOut >= 2 * oneReply; }, 10000));
    S3GReply reply = driver.sendQuery(s3gFrame({0x00, 0x28, 0x00}));
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.readInt16(), 706);
}

TEST(SerialPortLink, EveryFrameWrittenReachesAFloodingPeer)
{
    // The peer floods its side of the line from the start, so input is waiting whenever a frame
    // is written and whenever its reply is waited for. Each frame must still leave, in order.
    for (const char* spec : {"actions:0:flood-ok", "actions:0:flood-random:5"}) {
        SCOPED_TRACE(spec);
        psim::SimConfig cfg;
        cfg.paced = true;
        cfg.byteMicros = 10;
        SimHarness harness("Vorn", withFault(spec, cfg));
        SerialPortLink link(harness.link(), 115200, "N", 8, 1);
        ASSERT_TRUE(link.open(QSerialPortInfo(), harness.link()));
        link.readTimeoutMs = 1000;
        // Writing starts only after flood bytes have arrived, so every write happens with input
        // already pending.
        ASSERT_TRUE(waitFor([&] { return harness.sim().counters().floodBytes > 0; }, 5000));
        std::vector<psim::Bytes> sent;
        for (int i = 0; i < 300; ++i) {
            // Command 0x85 followed by i as a little-endian 16-bit value, then two zeros. For
            // example, i = 258 gives 0x85 0x02 0x01 0 0. Every payload differs, so a dropped or
            // reordered frame is detected.
            const psim::Bytes payload{0x85, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0, 0};
            const psim::Bytes framed = psim::frame(payload);
            EXPECT_TRUE(link.writePacket(QByteArray(reinterpret_cast<const char*>(framed.data()),
                                                    static_cast<int>(framed.size()))));
            sent.push_back(payload);
            // A reply's worth of whatever the line brings, as a transaction reads it.
            link.waitForBytes(4);
            link.readBytes(4);
        }
        // The wait's result is not asserted; the size check below reports any shortfall.
        waitFor([&] { return harness.sim().actions().size() >= sent.size(); }, 10000);
        std::vector<psim::Bytes> received;
        for (const psim::ActionRecord& action : harness.sim().actions())
            received.push_back(action.payload);
        EXPECT_EQ(received.size(), sent.size());
        // Comparing the whole vectors checks order as well as content.
        EXPECT_TRUE(received == sent);
    }
}

TEST(SerialPortLink, ASlowOrStalledPeerMakesFramesWaitNotAPortError)
{
    // A printer that reads slowly, or stops reading for a while, fills the line's buffer: a
    // frame that does not fit waits for room and is not dropped, and the port never reads as
    // failed (which would end the connection).
    int master = -1;
    int slave = -1;
    // openpty gives a master/slave pair. The master end plays the printer, and the slave's name is
    // listed as the port the link opens.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw {};
    tcgetattr(slave, &raw);
    // cfmakeraw turns off echo and byte translation on the slave, so the bytes read at the master
    // are exactly the bytes written.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    const QString name = QString::fromLatin1(ttyname(slave));
    SerialPortEntry entry;
    entry.portName = name;
    SimHarness::listPorts({entry});
    SerialPortLink link(name, 115200, "N", 8, 1);
    ASSERT_TRUE(link.open(QSerialPortInfo(), name));
    link.readTimeoutMs = 300;

    std::atomic<bool> reading{true};
    std::atomic<bool> done{false};
    std::mutex receivedMutex;
    QByteArray received;
    // Reads the master in chunks of up to 256 bytes, pausing 1 ms after each, which is slower than
    // the writes. While reading is false, nothing drains, so the pty buffer fills. received is
    // shared with the main thread, so it is guarded by the mutex.
    std::thread printer([&] {
        char chunk[256];
        while (!done) {
            if (!reading) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd p {master, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0)
                continue;
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(receivedMutex);
                received.append(chunk, static_cast<int>(n));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // TimeoutError counts as fine: a write that has to wait for room may report a time-out without
    // the port having failed.
    const auto portFine = [&] { return link.error() == QSerialPort::NoError || link.error() == QSerialPort::TimeoutError; };
    QByteArray sent;
    int i = 0;
    // Each frame is the counter right-justified to 40 bytes with dots, for example "......7". The
    // concatenated stream therefore checks order byte for byte.
    const auto nextFrame = [&] { return QByteArray::number(i++).rightJustified(40, '.'); };
    // Faster than the printer reads.
    for (int n = 0; n < 3000; ++n) {
        const QByteArray frame = nextFrame();
        EXPECT_TRUE(link.writePacket(frame)) << "frame " << n;
        sent += frame;
        ASSERT_TRUE(portFine()) << "frame " << n << ": " << link.errorString().toStdString();
    }
    // The printer stops reading: a frame finds no room and waits.
    reading = false;
    bool waiting = false;
    // Writes go on until writePacket returns false, which marks a frame waiting for room. The
    // waiting frame is still added to sent, because it must arrive later. The 100000 cap bounds
    // the loop if the line never fills.
    while (!waiting && i < 100000) {
        const QByteArray frame = nextFrame();
        waiting = !link.writePacket(frame);
        sent += frame;
        ASSERT_TRUE(portFine()) << link.errorString().toStdString();
    }
    EXPECT_TRUE(waiting) << "the line took everything";
    // It reads again: the next frame goes out behind the waiting one.
    reading = true;
    const QByteArray last("last frame");
    EXPECT_TRUE(link.writePacket(last));
    sent += last;
    EXPECT_TRUE(portFine()) << link.errorString().toStdString();
    // All bytes must arrive within 10 s once reading resumes. The equality check below then
    // confirms that the waiting frame kept its place in the order.
    const bool all = waitFor([&] {
        std::lock_guard<std::mutex> lock(receivedMutex);
        return received.size() >= sent.size();
    }, 10000);
    done = true;
    printer.join();
    EXPECT_TRUE(all);
    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    link.close();
    ::close(master);
    ::close(slave);
    // Clears the port list so that later tests do not see the pty.
    SimHarness::listPorts({});
}

// Fixture whose open() replaces the driver, opens it on the given harness and applies the timing's
// read time-out. The direct connection appends each code from updateMachineTypeFor to codes at
// once, on the emitting thread, without needing an event loop.
class DriverOverSim : public ::testing::Test {
protected:
    void open(SimHarness& harness, const PrinterTiming& timing = testPrinterTiming())
    {
        quietPrinterIo();
        driver = std::make_unique<VornKordoSailfish>(&owner, timing);
        ASSERT_TRUE(driver->open(QSerialPortInfo(), harness.link()));
        driver->setReadTimeout(timing.readTimeoutMs);
    }
    DriverOverSim()
    {
        QObject::connect(&owner, &VornMachineThread::updateMachineTypeFor, &owner,
                         [this](int code) { codes.push_back(code); }, Qt::DirectConnection);
    }
    // The printer may read the last frames of an exchange after the driver gave up on them.
    static bool framesReach(SimHarness& harness, size_t count)
    {
        // Waits up to 5 s. Callers ignore the result and then check the exact frame count
        // themselves.
        return waitFor([&] { return harness.sim().frames().size() >= count; }, 5000);
    }
    static int framesWith(SimHarness& harness, int cmd)
    {
        int n = 0;
        // Counts logged frames with the given command byte. For example, 0x00 counts the
        // handshake's version queries.
        for (const auto& f : harness.sim().frames())
            n += f.cmd == cmd;
        return n;
    }

    VornMachineThread owner;
    std::unique_ptr<VornKordoSailfish> driver;
    std::vector<int> codes;
};

TEST_F(DriverOverSim, ResendsByReplyStatus)
{
    struct Case {
        const char* spec; // fault on the first frame
        int actionSends;
        ReplyStatus actionResult;
        int querySends;
        ReplyStatus queryResult;
    };
    // The spec applies to the first frame, and the xN suffix sets how many replies carry that
    // code. For example, "reply:83x2" fails twice, so the third send succeeds. Codes 82 and 8C
    // through 8B end the exchange after one send, but for 82 and 8C a query reports NoReply
    // instead of the printer's status. Other codes are resent up to the 5 tries passed to
    // transact. Line faults resend only actions.
    const Case cases[] = {
        {"", 1, ReplyStatus::Success, 1, ReplyStatus::Success},
        {"reply:82x5", 1, ReplyStatus::BufferOverflow, 1, ReplyStatus::NoReply},
        {"reply:8Cx5", 1, ReplyStatus::PacketTimeout, 1, ReplyStatus::NoReply},
        {"reply:89x5", 1, ReplyStatus::CancelBuild, 1, ReplyStatus::CancelBuild},
        {"reply:8Ax5", 1, ReplyStatus::BuildingFromSd, 1, ReplyStatus::BuildingFromSd},
        {"reply:8Bx5", 1, ReplyStatus::Overheat, 1, ReplyStatus::Overheat},
        {"reply:85x5", 5, ReplyStatus::Unsupported, 5, ReplyStatus::Unsupported},
        {"reply:80x5", 5, ReplyStatus::GenericError, 5, ReplyStatus::GenericError},
        {"reply:83x5", 5, ReplyStatus::CrcMismatch, 5, ReplyStatus::CrcMismatch},
        {"reply:84x5", 5, ReplyStatus::QueryTooBig, 5, ReplyStatus::QueryTooBig},
        {"reply:87x5", 5, ReplyStatus::DownstreamTimeout, 5, ReplyStatus::DownstreamTimeout},
        {"reply:88x5", 5, ReplyStatus::ToolLockTimeout, 5, ReplyStatus::ToolLockTimeout},
        {"reply:90x5", 5, ReplyStatus::UnknownCode, 5, ReplyStatus::UnknownCode},
        {"reply:7Fx5", 5, ReplyStatus::NoReply, 5, ReplyStatus::NoReply},
        {"reply:83x2", 3, ReplyStatus::Success, 3, ReplyStatus::Success},
        {"swallow", 5, ReplyStatus::NoReply, 1, ReplyStatus::NoReply},
        {"drop-reply", 5, ReplyStatus::NoReply, 1, ReplyStatus::NoReply},
        {"corrupt-reply-crc", 5, ReplyStatus::NoReply, 1, ReplyStatus::NoReply},
    };
    for (const Case& c : cases) {
        for (bool query : {false, true}) {
            SimHarness harness;
            open(harness);
            if (*c.spec) {
                // Reply faults are tied to frame 1 with "at:1:". Line faults use "every:1:", so
                // every resend meets them too.
                const std::string trigger = std::string(c.spec).find("reply:") == 0 ? "at:1:" : "every:1:";
                harness.sim().addFault(simFault(trigger + c.spec));
            }
            // The query and the action both get the same limit of 5 tries.
            const QByteArray frame = query ? s3gFrame({0x02}) : s3gFrame({0x86, 0x01});
            const S3GReply reply = driver->transact(frame, 5, query);
            const size_t sends = static_cast<size_t>(query ? c.querySends : c.actionSends);
            // The printer may read the last resend after transact has returned, so the log is
            // waited on before counting.
            framesReach(harness, sends);
            EXPECT_EQ(harness.sim().frames().size(), sends) << c.spec << (query ? " query" : " action");
            EXPECT_EQ(reply.status(), query ? c.queryResult : c.actionResult) << c.spec << (query ? " query" : " action");
        }
    }
}

TEST_F(DriverOverSim, UnsupportedAnswerToCommand0BIsNotResent)
{
    SimHarness harness;
    open(harness);
    // The general table resends an 85 reply five times. For command 0x0B, the Unsupported reply is
    // returned after a single frame.
    harness.sim().addFault(simFault("at:1:reply:85x5"));
    EXPECT_EQ(driver->sendQuery(s3gFrame({0x0B})).status(), ReplyStatus::Unsupported);
    EXPECT_EQ(harness.sim().frames().size(), 1u);
}

TEST_F(DriverOverSim, NoiseCannotHoldTheThread)
{
    SimHarness harness;
    open(harness, shortReads());
    // Every frame is answered with 3000 bytes of noise.
    harness.sim().addFault(simFault("every:1:noise:3000"));
    QElapsedTimer clock;
    clock.start();
    const ReplyStatus status = driver->sendAction(s3gFrame({0x86, 0x01})).status();
    // Each attempt stops reading after the noise limit. On a busy machine the simulator may
    // still be sending the first attempt's noise and reply after the flush of a resend, so a
    // later attempt can complete with that reply; what matters is that the thread is let go.
    EXPECT_TRUE(status == ReplyStatus::NoReply || status == ReplyStatus::Success) << int(status);
    if (status == ReplyStatus::NoReply) {
        framesReach(harness, 5);
        EXPECT_EQ(harness.sim().frames().size(), 5u);
    }
    // Each attempt may last at most two read time-outs. Five tries take 5 × 2 × 150 = 1500 ms,
    // plus 500 ms of slack, for a 2000 ms bound.
    EXPECT_LT(clock.elapsed(), 5 * 2 * 150 + 500);
}

TEST_F(DriverOverSim, TricklingDeviceCannotHoldTheThread)
{
    SimHarness harness;
    open(harness, shortReads());
    // A byte every 20 ms never lets the 150 ms read time-out pass; the attempt ends at 300 ms,
    // long before the 800 ms of trickle. (A busy machine may space the bytes wider, and the
    // read time-out then ends the attempt sooner.)
    harness.sim().addFault(simFault("at:1:trickle:20:40"));
    QElapsedTimer clock;
    clock.start();
    const S3GReply reply = driver->sendQuery(s3gFrame({0x02}));
    EXPECT_EQ(reply.status(), ReplyStatus::NoReply);
    // 600 ms leaves room for one 300 ms attempt plus slack, but not for two attempts.
    EXPECT_LT(clock.elapsed(), 600);
}

TEST_F(DriverOverSim, ReplyThatIsHereAtTheTimeLimitIsRead)
{
    SimHarness harness;
    open(harness);
    // With a 2000 ms read time-out, the attempt's limit is 4000 ms, following the same
    // two-read-time-outs rule as 150 ms giving 300 ms.
    driver->setReadTimeout(2000);
    // Bytes 800 ms apart keep every read within its time-out; the sixth comes with the whole
    // reply, after the attempt's 4000 ms limit. That reply is read, not thrown away.
    harness.sim().addFault(simFault("at:1:trickle:800:6"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(driver->sendAction(s3gFrame({0x86, 0x01})).status(), ReplyStatus::Success);
    // Six bytes 800 ms apart put the whole reply past 4000 ms. A single frame and a single action
    // show that it was read, not resent.
    EXPECT_GE(clock.elapsed(), 4000);
    EXPECT_EQ(harness.sim().frames().size(), 1u) << "the action was sent again";
    EXPECT_EQ(harness.sim().actions().size(), 1u);
}

TEST_F(DriverOverSim, HandshakeTries)
{
    struct Case {
        const char* version;
        bool ok;
        int tries;
    };
    // "706" succeeds on the first version query. "0" and "silent" fail after three queries, and
    // "late:2" succeeds on the third.
    const Case cases[] = {{"706", true, 1}, {"0", false, 3}, {"silent", false, 3}, {"late:2", true, 3}};
    for (const Case& c : cases) {
        psim::SimConfig cfg;
        cfg.version = c.version;
        SimHarness harness("Vorn", cfg);
        open(harness);
        EXPECT_EQ(driver->handshake(), c.ok) << c.version;
        framesReach(harness, static_cast<size_t>(c.tries));
        EXPECT_EQ(framesWith(harness, 0x00), c.tries) << c.version;
        if (c.ok) {
            // The version 706 splits into major 7 and minor 6.
            EXPECT_EQ(driver->versionMajor, 7);
            EXPECT_EQ(driver->versionMinor, 6);
        }
    }
}

TEST_F(DriverOverSim, SilentPrinterFailsTheHandshakeWithRealTiming)
{
    psim::SimConfig cfg;
    cfg.version = "silent";
    SimHarness harness("Vorn", cfg);
    // PrinterTiming() is the default, non-test timing. Three silent tries with it must take 11.8
    // s, give or take 0.7 s.
    open(harness, PrinterTiming());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(driver->handshake());
    EXPECT_NEAR(clock.elapsed(), 11800, 700);
    EXPECT_EQ(framesWith(harness, 0x00), 3);
}

TEST_F(DriverOverSim, Identification)
{
    struct Case {
        const char* name;
        int vid;
        int pid;
        int tools;
        const char* eeprom;
        bool fromChoice;
        bool result;
        std::vector<int> codes;
        const char* typeAfter;
    };
    // On a scanned port, E414 with 1 or 2 tools selects Single or Dual E414 and emits
    // TypeIdentified, while D314 fails. A chosen port keeps the configured type and emits
    // ChosenPortConnected. Tool counts of 3 or 0xFF, or a bad EEPROM read, make initialization
    // fail. A scanned failure emits nothing; a chosen-port failure emits ChosenPortFailed.
    const Case cases[] = {
        {"dual E414", 0x23C1, 0xE414, 2, "ok", false, true, {TypeIdentified}, "Dual E414"},
        {"single E414", 0x23C1, 0xE414, 1, "ok", false, true, {TypeIdentified}, "Single E414"},
        {"D314 scanned", 0x23C1, 0xD314, 2, "ok", false, false, {}, "Slow Cancel"},
        {"D314 chosen", 0x23C1, 0xD314, 2, "ok", true, true, {ChosenPortConnected}, "Slow Cancel"},
        {"E414 chosen keeps the type", 0x23C1, 0xE414, 2, "ok", true, true, {ChosenPortConnected}, "Slow Cancel"},
        {"unknown ids keep the type", 0x9999, 0x9999, 2, "ok", false, true, {TypeIdentified}, "Slow Cancel"},
        {"tool count FF", 0x23C1, 0xE414, 0xFF, "ok", false, false, {}, "Slow Cancel"},
        {"tool count 3", 0x23C1, 0xE414, 3, "ok", false, false, {}, "Slow Cancel"},
        {"tool count 3 chosen", 0x23C1, 0xE414, 3, "ok", true, false, {ChosenPortFailed}, "Slow Cancel"},
        {"EEPROM read fails", 0x23C1, 0xE414, 2, "error", false, false, {}, "Slow Cancel"},
        {"EEPROM silent chosen", 0x23C1, 0xE414, 2, "silent", true, false, {ChosenPortFailed}, "Slow Cancel"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree whose current type is "Slow Cancel", so typeAfter shows
        // whether initialize changed the type.
        TempAppTree tree;
        writeTestMachines(tree, "Slow Cancel");
        psim::SimConfig cfg;
        cfg.vid = c.vid;
        cfg.pid = c.pid;
        cfg.tools = c.tools;
        cfg.eeprom = c.eeprom;
        SimHarness harness("Vorn", cfg);
        // The fixture object persists across the loop's cases, so the recorded codes are reset for
        // each case.
        codes.clear();
        open(harness);
        EXPECT_EQ(driver->initialize(c.fromChoice), c.result) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
        MachineConfig* current = MachineConfigRegistry::instance()->current();
        ASSERT_NE(current, nullptr) << c.name;
        EXPECT_EQ(configJsonCurrent(tree), QString::fromLatin1(c.typeAfter)) << c.name;
    }
}

TEST_F(DriverOverSim, ChosenPortFailingTheHandshakeReportsFailure)
{
    psim::SimConfig cfg;
    cfg.version = "0";
    SimHarness harness("Vorn", cfg);
    open(harness);
    // Version 0 fails the handshake, which for a chosen port emits only ChosenPortFailed.
    EXPECT_FALSE(driver->initialize(true));
    EXPECT_EQ(codes, std::vector<int>{ChosenPortFailed});
}

TEST_F(DriverOverSim, UsbIdParsing)
{
    auto id = [](std::initializer_list<int> b) {
        QByteArray data;
        for (int v : b)
            data.append(static_cast<char>(v));
        return VornKordoSailfish::parseUsbId(data, data.size());
    };
    // The bytes are little-endian pairs: C1 23 gives vid 0x23C1 and 14 D3 gives pid 0xD314, which
    // is model index 1.
    const UsbId d314 = id({0xC1, 0x23, 0x14, 0xD3});
    EXPECT_EQ(d314.vid, 0x23C1);
    EXPECT_EQ(d314.pid, 0xD314);
    EXPECT_EQ(d314.modelIndex(), 1);
    const UsbId unknown = id({0xC1, 0x23, 0x99, 0x99});
    // An unrecognised pid zeroes both ids, and the model index becomes 0.
    EXPECT_EQ(unknown.pid, 0);
    EXPECT_EQ(unknown.vid, 0);
    EXPECT_EQ(unknown.modelIndex(), 0);
    EXPECT_EQ(id({0xC1, 0x23, 0x14, 0xE5}).modelIndex(), 6);
    // With only three bytes, no pid is read.
    EXPECT_EQ(id({0xC1, 0x23, 0x14}).pid, 0);
}

TEST_F(DriverOverSim, CancelWaitsTheTypesInterval)
{
    struct Case {
        const char* name;
        // The value 99 is a marker: the tree is then written with "Absent Type" and interval 1, so
        // no current type matches.
        int interval; // of the current type; 99: no current type
        double minGapMs;
        double maxGapMs;
    };
    // The bounds tell one wait of the interval from none and from two, with room for a busy
    // machine; the printer's answers are waited for, so the gap holds the whole wait.
    const Case cases[] = {{"one second", 1, 950, 1950}, {"zero", 0, 0, 950}, {"negative", -3, 0, 950},
                          {"no type", 99, 0, 950}};
    for (const Case& c : cases) {
        TempAppTree tree;
        writeTestMachines(tree, c.interval == 99 ? "Absent Type" : "Slow Cancel", c.interval == 99 ? 1 : c.interval);
        SimHarness harness;
        open(harness);
        // cancel(true, true) must send 0x08, then 0x07 after the type's interval. A 1 s interval
        // must give a gap of 950 to 1950 ms. Zero, a negative interval or no type must give a gap
        // under 950 ms.
        driver->cancel(true, true);
        const auto frames = harness.sim().frames();
        ASSERT_EQ(frames.size(), 2u) << c.name;
        EXPECT_EQ(frames[0].cmd, 0x08) << c.name;
        EXPECT_EQ(frames[1].cmd, 0x07) << c.name;
        const double gap = frames[1].ms - frames[0].ms;
        EXPECT_GE(gap, c.minGapMs) << c.name;
        EXPECT_LE(gap, c.maxGapMs) << c.name;
    }
    SimHarness harness;
    open(harness);
    // With the second argument false, only 0x07 is sent.
    driver->cancel(true, false);
    ASSERT_EQ(harness.sim().frames().size(), 1u);
    EXPECT_EQ(harness.sim().frames()[0].cmd, 0x07);
}

TEST_F(DriverOverSim, TemperaturePollAsksEveryTool)
{
    SimHarness harness;
    open(harness);
    // Before the tool count has been read, a temperature poll sends nothing.
    driver->readTemperatures();
    EXPECT_TRUE(harness.sim().frames().empty());
    ASSERT_EQ(driver->readToolCount(), 2);
    harness.sim().clearLogs();
    driver->readTemperatures();
    std::vector<psim::Bytes> payloads;
    for (const auto& f : harness.sim().frames())
        payloads.push_back(f.payload);
    // For each tool in order, two queries with command 0x0A are sent: one with 0x02 and one with
    // 0x20.
    const std::vector<psim::Bytes> want = {{0x0A, 0, 0x02}, {0x0A, 0, 0x20}, {0x0A, 1, 0x02}, {0x0A, 1, 0x20}};
    EXPECT_EQ(payloads, want);
    EXPECT_EQ(driver->machineName(), QStringLiteral("Vorn Sim"));
}
