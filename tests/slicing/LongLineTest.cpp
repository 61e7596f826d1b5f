// A G-code line longer than 1 GiB: it once overflowed the line reader's buffer size,
// and the estimate then came out as 0 minutes without a word.
#include "FileBytes.h"
#include "GCodePrintTimeEstimater.h"
#include "GCodeWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kHoleBytes = (qint64(1) << 30) + (qint64(1) << 20);
const QByteArray kHead = "G1 X0 Y0 Z0.3 F600\n";
const QByteArray kTail = "\nG1 X30 Y40 Z0.3 F600\n";

// Two moves around one line of zero bytes past 1 GiB, left as a hole in a sparse
// file: it takes no disk space and reads back as zeros.
bool writeLongLineFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(kHead) == kHead.size() && f.seek(kHead.size() + kHoleBytes)
        && f.write(kTail) == kTail.size();
}

} // namespace

TEST(LongGCodeLine, IsEstimatedAcrossAndRefusedByTheWriter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.gcode");
    ASSERT_TRUE(writeLongLineFile(path));

    // The moves on both sides of the long line count: it was read through.
    GCodePrintTimeEstimater estimate(path);
    EXPECT_NEAR(estimate.estimate3D(), 50.0 / 600 * 1.26, 1e-9);
    EXPECT_FALSE(estimate.readFailed());

    // No printer takes such a line: the job is refused, the old file kept.
    const QString target = dir.filePath("job.gcode");
    ASSERT_TRUE(writeBytes(target, "old job\n"));
    GCodeWriter writer;
    writer.setGCodeFile(path);
    writer.setPauseHeights({});
    QString error;
    EXPECT_FALSE(writer.writeGCodeFile(target, &error));
    EXPECT_TRUE(error.contains("longer than 1 GiB")) << error.toStdString();
    EXPECT_EQ(readBytes(target), "old job\n");
}
