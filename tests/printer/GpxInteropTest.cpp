// The simulated printer and the host's packet code checked against gpx, an independent
// s3g implementation.
#include "PrinterTestSupport.h"
#include "S3GPacket.h"
#include "X3GJob.h"

#include <ProgramRunner.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array if the file cannot be opened, so a missing output fails the comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int s3gdumpCount(const QString& x3gPath)
{
    // Runs s3gdump with a 60 s limit. Each output line that starts with "digits: (digits)" counts
    // as one decoded command.
    const ProgramResult result = runProgram("s3gdump", {x3gPath}, QString(), 60000);
    EXPECT_TRUE(result.started);
    const QRegularExpression command(QStringLiteral("^\\d+: \\(\\d+\\)"), QRegularExpression::MultilineOption);
    int n = 0;
    auto it = command.globalMatch(QString::fromLatin1(result.standardOutput));
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

int hostCount(const QByteArray& x3g, bool* complete)
{
    X3GReader reader;
    reader.data = x3g;
    int n = 0;
    while (reader.next())
        ++n;
    *complete = reader.pos + reader.len == x3g.size();
    return n;
}

} // namespace

class GpxInterop : public ::testing::Test {
protected:
    void SetUp() override { quietPrinterIo(); }
    QTemporaryDir dir;
};

TEST_F(GpxInterop, SplittersCountAsS3gdump)
{
    for (const char* name : {"cube.gcode", "rich.gcode"}) {
        const QByteArray x3g = convertFixture(name, dir.path());
        ASSERT_FALSE(x3g.isEmpty());
        // For "cube.gcode" the path is <dir>/cube.x3g, which s3gdump then reads.
        const QString path = dir.path() + "/" + QString(name).replace(".gcode", ".x3g");
        const int dumped = s3gdumpCount(path);
        bool simComplete = false;
        const auto commands = psim::splitX3G(toBytes(x3g), &simComplete);
        bool hostComplete = false;
        EXPECT_TRUE(simComplete) << name;
        EXPECT_EQ(static_cast<int>(commands.size()), dumped) << name;
        EXPECT_EQ(hostCount(x3g, &hostComplete), dumped) << name;
        EXPECT_TRUE(hostComplete) << name;
        if (QString(name) == "cube.gcode") {
            // The cube fixture is pinned to 83403 bytes and 2624 commands.
            EXPECT_EQ(x3g.size(), 83403);
            EXPECT_EQ(dumped, 2624);
        }
    }
}

TEST_F(GpxInterop, EveryOnWireFrameRebuildsByteForByte)
{
    const QString out = dir.path() + "/cube.frames";
    const ProgramResult result =
        runProgram("gpx", {"-F", "-m", "zd", fixturePath("cube.gcode"), out}, dir.path(), 60000);
    ASSERT_TRUE(result.succeeded());
    const QByteArray wire = readAll(out);
    ASSERT_EQ(wire.size(), 91275);
    int frames = 0;
    int pos = 0;
    // Each frame is 0xD5, a length n, n payload bytes and a CRC, which is n + 3 bytes. For
    // example, n = 5 spans 8 bytes, so the next frame starts at pos + 8. Rebuilding the frame with
    // S3GPacket, and the simulator's crc8 and commandLength, must all agree with gpx.
    while (pos < wire.size()) {
        ASSERT_EQ(static_cast<uint8_t>(wire.at(pos)), 0xD5) << "at " << pos;
        const int n = static_cast<uint8_t>(wire.at(pos + 1));
        ASSERT_LE(pos + n + 3, wire.size());
        const QByteArray payload = wire.mid(pos + 2, n);
        S3GPacket packet;
        packet.appendBytes(payload.constData(), payload.size());
        ASSERT_EQ(packet.framed(), wire.mid(pos, n + 3)) << "frame " << frames;
        const psim::Bytes simPayload = toBytes(payload);
        ASSERT_EQ(psim::crc8(simPayload), static_cast<uint8_t>(wire.at(pos + n + 2)));
        ASSERT_EQ(psim::commandLength(simPayload.data(), simPayload.size()), n) << "frame " << frames;
        pos += n + 3;
        ++frames;
    }
    // Must match the command count that s3gdump gives for the cube.
    EXPECT_EQ(frames, 2624);
}

TEST_F(GpxInterop, GpxSenderLeavesTheFileInTheSimulator)
{
    struct Case {
        const char* fixture;
        std::vector<std::string> faults;
    };
    const Case cases[] = {{"cube.gcode", {}},
                          {"rich.gcode", {}},
                          {"cube.gcode", {"at:400:reply:82", "at:1200:reply:82", "every:700:reply:83"}}};
    for (const Case& c : cases) {
        const QByteArray want = convertFixture(c.fixture, dir.path());
        psim::SimConfig cfg;
        cfg.actionsOutPath = (dir.path() + "/got.x3g").toStdString();
        for (const std::string& spec : c.faults) {
            psim::Fault f;
            ASSERT_TRUE(psim::parseFault(spec, f));
            cfg.faults.push_back(f);
        }
        SimHarness harness("Vorn", cfg);
        const ProgramResult result = runProgram(
            "gpx", {"-s", "-W", "0", "-m", "zd", fixturePath(c.fixture), harness.link()}, dir.path(), 60000);
        EXPECT_TRUE(result.succeeded()) << c.fixture << result.standardError.toStdString();
        harness.sim().stop();
        EXPECT_EQ(readAll(dir.path() + "/got.x3g"), want) << c.fixture << " faults " << c.faults.size();
        for (const auto& a : harness.sim().actions())
            EXPECT_FALSE(a.dup);
    }
}

TEST_F(GpxInterop, SimulatorProgramAsANewUserRunsIt)
{
    const QString link = dir.path() + "/ttyVORN0";
    const QString got = dir.path() + "/got.x3g";
    QProcess sim;
    const QString record = dir.path() + "/record.jsonl";
    sim.start(QStringLiteral(PRINTER_SIM_PATH),
              {"--link", link, "--actions-out", got, "--record", record, "--idle-exit", "2"});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(link); }, 3000));
    const ProgramResult result =
        runProgram("gpx", {"-s", "-W", "0", "-m", "zd", fixturePath("cube.gcode"), link}, dir.path(), 60000);
    EXPECT_TRUE(result.succeeded()) << result.standardError.toStdString();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
    // 91275 bytes in equals the size of the wire file checked above.
    EXPECT_TRUE(sim.readAllStandardError().contains("frames 2624, actions 2624, dups 0, bytes in 91275, out 10496"));
    EXPECT_EQ(readAll(got), convertFixture("cube.gcode", dir.path()));
    EXPECT_FALSE(QFileInfo::exists(link));
    const QList<QByteArray> lines = readAll(record).split('\n');
    int frameLines = 0;
    int actionLines = 0;
    // Frame lines are counted as they are. Action lines count only when marked with "dup":false.
    for (const QByteArray& line : lines) {
        frameLines += line.startsWith("{\"frame\":");
        actionLines += line.startsWith("{\"action\":") && line.contains("\"dup\":false");
    }
    EXPECT_EQ(frameLines, 2624);
    EXPECT_EQ(actionLines, 2624);

    QProcess bad;
    // An unparseable fault spec must make the program exit with code 2 within 5 s.
    bad.start(QStringLiteral(PRINTER_SIM_PATH), {"--link", link, "--fault", "sometimes:broken"});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
}
