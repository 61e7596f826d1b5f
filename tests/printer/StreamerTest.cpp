/*
 * Tests check how the X3G reader cuts a byte stream into commands and how a Direct job streams a
 * job file to a simulated printer. A helper runs raw bytes through the reader and records each
 * command's length and whether the input was used up exactly. The fixture opens a driver on the
 * simulator harness's link and writes each job to a temporary file. The tests then count the
 * frames and actions the simulator records after each step. A refused or oversized command stalls
 * the job, and finishing takes one step past the last send.
 */
#include "ByteList.h"
#include "PrinterTestSupport.h"
#include "SerialPortLink.h"
#include "VornKordoSailfish.h"
#include "X3GJob.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lengths (command byte included) of the commands the reader cuts out, and whether it
// consumed the whole data.
std::vector<int> cut(const QByteArray& data, bool* complete)
{
    X3GReader reader;
    reader.data = data;
    std::vector<int> lengths;
    // The length is len plus one for the command byte. The input counts as complete only if the
    // reader's position reached the end and pos plus len lands exactly on the size. If no command
    // was cut, only empty input counts as complete.
    while (reader.next())
        lengths.push_back(reader.len + 1);
    *complete = reader.pos >= data.size() && (lengths.empty() ? data.isEmpty() : true) &&
                reader.pos + reader.len == data.size();
    return lengths;
}

// Builds a text command as head, then characters 'a' bytes, then the closing zero. For example,
// text(head149, 20) is 5 + 20 + 1 = 26 bytes, which is the single length the table expects.
QByteArray text(const QByteArray& head, int characters)
{
    return head + QByteArray(characters, 'a') + QByteArray(1, '\0');
}

} // namespace

TEST(X3GReader, CommandLengthTable)
{
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<int> lengths;
        bool complete;
    };
    const QByteArray head149 = bytes({149, 0, 0, 0, 0});
    const QByteArray head153 = bytes({153, 0, 0, 0, 0});
    // The text limits sit on the boundaries: 149 takes 20 characters but refuses 21, and 153 takes
    // 224 but refuses 225. Text without its zero, cut-short 136 payloads and refused commands such
    // as 5 and 157 yield no lengths and an incomplete input.
    const Case cases[] = {
        {"134 then 135", bytes({0x86, 0x01, 0x87, 0x00, 0x05, 0x00, 0x00, 0x00}), {2, 6}, true},
        {"149 with 20 characters and its zero", text(head149, 20), {26}, true},
        {"149 with 19 characters", text(head149, 19), {25}, true},
        {"149 with 21 characters", text(head149, 21), {}, false},
        {"149 without a zero", head149 + QByteArray(30, 'a'), {}, false},
        {"153 with 224 characters", text(head153, 224), {230}, true},
        {"153 with 225 characters", text(head153, 225), {}, false},
        {"136 sub 10 payload 1", bytes({136, 0, 10, 1, 7}), {5}, true},
        {"136 sub 3 short", bytes({136, 0, 3, 0xD2, 0}), {}, false},
        {"136 sub 3", bytes({136, 0, 3, 0xD2, 0, 0}), {6}, true},
        {"136 sub 2", bytes({136, 0, 2, 0, 0, 0}), {}, false},
        {"136 without its sub-command", bytes({136, 0}), {}, false},
        {"query 13 count 0xC8", bytes({13, 0, 0, 0xC8}) + QByteArray(200, 'x'), {204}, true},
        {"query 10 sub 26 count 3", bytes({10, 0, 26, 0, 0, 3, 1, 2, 3}), {9}, true},
        {"query 14 text", bytes({14, 'a', 'b', 0}), {4}, true},
        {"query 5 refused", bytes({5}), {}, false},
        {"action 157 refused", bytes({157, 0}), {}, false},
        {"arguments past the end", bytes({133, 1, 2, 3}), {}, false},
        {"141 then 156 then 147", bytes({141, 0, 0, 0, 0, 0, 156, 1, 147, 0, 0, 0, 0, 0}), {6, 2, 6}, true},
        {"empty file", QByteArray(), {}, true},
    };
    // The case name is streamed into each failure message so a failing row can be identified.
    for (const Case& c : cases) {
        bool complete = false;
        EXPECT_EQ(cut(c.data, &complete), c.lengths) << c.name;
        EXPECT_EQ(complete, c.complete) << c.name;
    }
}

TEST(X3GReader, BuildNameSendsItsLast24ArgumentBytes)
{
    X3GReader reader;
    // Builds a name command of 5 header bytes, 30 letters and a zero, which is 36 bytes. That
    // gives a len of 35 without the command byte.
    QByteArray name = bytes({153, 1, 2, 3, 4});
    for (int i = 0; i < 30; ++i)
        name.append(static_cast<char>('A' + i % 26));
    name.append('\0');
    reader.data = name;
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.len, 35);
    // A long name sends only its last 24 argument bytes. A short one sends every byte after the
    // command byte.
    EXPECT_EQ(reader.arguments(), name.right(24));

    X3GReader shortName;
    shortName.data = text(bytes({153, 1, 2, 3, 4}), 5);
    ASSERT_TRUE(shortName.next());
    EXPECT_EQ(shortName.arguments(), shortName.data.mid(1));
}

class DirectOverSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        quietPrinterIo();
        ASSERT_TRUE(harness.started());
        const PrinterTiming timing = testPrinterTiming();
        driver = std::make_unique<VornKordoSailfish>(nullptr, timing);
        // The harness must have started before the driver can open on its link. The read time-out
        // is set after opening.
        ASSERT_TRUE(driver->open(QSerialPortInfo(), harness.link()));
        driver->setReadTimeout(timing.readTimeoutMs);
    }

    // Every call writes the same job.x3g, so a later job replaces the earlier file.
    QString writeJob(const QByteArray& data)
    {
        const QString path = dir.path() + "/job.x3g";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    SimHarness harness;
    QTemporaryDir dir;
    std::unique_ptr<VornKordoSailfish> driver;
};

TEST_F(DirectOverSim, TwoCommandsThenEndThenFinished)
{
    Direct job(driver.get(), writeJob(bytes({0x86, 0x01, 0x87, 0x00, 0x05, 0x00, 0x00, 0x00})));
    job.step();
    EXPECT_EQ(harness.sim().actions().size(), 1u);
    // After the first send, progress is 12.5 percent of the 8-byte file.
    EXPECT_DOUBLE_EQ(job.progress(), 100.0 * 1 / 8);
    job.step();
    EXPECT_EQ(harness.sim().actions().size(), 2u);
    EXPECT_FALSE(job.isFinished());
    // The third step sends no frame, yet progress reaches 100; only the fourth step marks the job
    // finished.
    job.step();
    EXPECT_EQ(harness.sim().frames().size(), 2u);
    EXPECT_DOUBLE_EQ(job.progress(), 100.0);
    EXPECT_FALSE(job.isFinished());
    job.step();
    EXPECT_EQ(harness.sim().frames().size(), 2u);
    EXPECT_TRUE(job.isFinished());
}

TEST_F(DirectOverSim, BufferFullThreeTimesThenAcceptedIsSentFourTimes)
{
    psim::Fault fault;
    // The first frame gets the buffer-full reply three times, so it is sent four times before one
    // action is accepted.
    psim::parseFault("at:1:reply:82x3", fault);
    harness.sim().addFault(fault);
    Direct job(driver.get(), writeJob(bytes({0x86, 0x01, 0x86, 0x02})));
    for (int i = 0; i < 4; ++i)
        job.step();
    EXPECT_EQ(harness.sim().frames().size(), 4u);
    EXPECT_EQ(harness.sim().actions().size(), 1u);
    job.step();
    ASSERT_EQ(harness.sim().actions().size(), 2u);
    // The fifth step moves on to the second command.
    EXPECT_EQ(harness.sim().actions()[1].payload, (psim::Bytes{0x86, 0x02}));
}

TEST_F(DirectOverSim, RefusedCommandStopsTheStreamUnfinished)
{
    const QByteArray message = bytes({149, 0, 0, 0, 0}) + QByteArray(24, 'm'); // no zero byte
    Direct job(driver.get(), writeJob(bytes({0x86, 0x01}) + message));
    for (int i = 0; i < 5; ++i)
        job.step();
    // Only the leading 0x86 reaches the printer. The 149 without its zero stops the stream, and
    // extra steps send nothing more.
    EXPECT_EQ(harness.sim().frames().size(), 1u);
    EXPECT_FALSE(job.isFinished());
    EXPECT_TRUE(job.stalled());

    // A message of 20 characters as gpx writes it streams on.
    Direct gpxStyle(driver.get(), writeJob(text(bytes({149, 0, 0, 0, 0}), 20)));
    for (int i = 0; i < 3; ++i)
        gpxStyle.step();
    EXPECT_TRUE(gpxStyle.isFinished());
    // Two actions in all: the earlier job's 0x86 and this job's 149.
    EXPECT_EQ(harness.sim().actions().size(), 2u);
}

TEST_F(DirectOverSim, TooLongToolActionIsRefusedNotSent)
{
    // 136 with a 255-byte tool payload: 259 payload bytes, more than a frame holds.
    QByteArray big = bytes({136, 0, 10, 255}) + QByteArray(255, 'x');
    Direct job(driver.get(), writeJob(big));
    for (int i = 0; i < 3; ++i)
        job.step();
    // The 259-byte payload is refused before any frame is written.
    EXPECT_TRUE(harness.sim().frames().empty());
    EXPECT_TRUE(job.stalled());
}

TEST_F(DirectOverSim, EmptyAndUnreadableFilesFinishAtOnce)
{
    Direct empty(driver.get(), writeJob(QByteArray()));
    empty.step();
    EXPECT_TRUE(empty.isFinished());
    EXPECT_DOUBLE_EQ(empty.progress(), 0.0);
    // A path that was never written leaves fileRead false, and the first step finishes the job
    // with no frame sent.
    Direct missing(driver.get(), dir.path() + "/absent.x3g");
    EXPECT_FALSE(missing.fileRead());
    missing.step();
    EXPECT_TRUE(missing.isFinished());
    EXPECT_TRUE(harness.sim().frames().empty());
}

TEST_F(DirectOverSim, LastByteRefusedFinishesNextStep)
{
    Direct job(driver.get(), writeJob(bytes({0x86, 0x01, 0x9D})));
    job.step();
    job.step();
    EXPECT_FALSE(job.isFinished());
    // The lone 0x9D is refused, yet it takes a third step to finish the job after the first
    // command's frame.
    job.step();
    EXPECT_TRUE(job.isFinished());
    EXPECT_EQ(harness.sim().frames().size(), 1u);
}
