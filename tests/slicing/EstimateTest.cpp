// Print-time and filament estimate on small G-code texts.
#include "GCodePrintTimeEstimater.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text is written when the object is made and stays as long as the object, which owns the
// temporary folder. If the open fails, no file is written, and the estimator then meets a missing
// file.
class GCodeText {
public:
    explicit GCodeText(const QByteArray& text)
    {
        QFile f(path());
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    QString path() const { return dir.path() + "/t.gcode"; }

private:
    QTemporaryDir dir;
};

// Whole-file reads, and reads of a few bytes that split lines and line ends.
const std::size_t kBlockSizes[] = {GCodeLineReader::kDefaultBlockSize, 1, 5};

// The block size is set before estimating. Every call also expects a clean read, so an expected 0
// in a case means "no counted move" and not a failed read.
double estimate3D(const QByteArray& text, std::size_t blockSize)
{
    GCodeText file(text);
    GCodePrintTimeEstimater e(file.path());
    e.setReadBlockSize(blockSize);
    const double minutes = e.estimate3D();
    EXPECT_FALSE(e.readFailed());
    return minutes;
}

double estimate2D(const QByteArray& text, std::size_t blockSize)
{
    GCodeText file(text);
    GCodePrintTimeEstimater e(file.path());
    e.setReadBlockSize(blockSize);
    const double minutes = e.estimate2D();
    EXPECT_FALSE(e.readFailed());
    return minutes;
}

} // namespace

// Each case runs at all three block sizes. Expected minutes are distance divided by feed times
// 1.26, e.g. (0,0) to (30,40) is 50 mm, and at F600 that gives 50/600*1.26 = 0.105. The cases show
// which lines this estimate takes as moves. "other order" and "two blanks" give 0, and "Xnan"
// reads as X0, so only the 4 mm in Y remains.
TEST(Estimate3D, MovesOfTheOwnSlicer)
{
    const struct {
        const char* what;
        const char* text;
        double minutes;
    } cases[] = {
        {"50 mm at 600", "G1 X0 Y0 Z0.3 F600\nG1 X30 Y40 Z0.3 F600\n", 50.0 / 600 * 1.26},
        {"first move adds nothing", "G1 X5 Y5 Z5 F600\nG1 X5 Y5 Z8 F600\n", 3.0 / 600 * 1.26},
        {"sixth part counts", "G1 X0 Y0 Z0 F600 E1\nG1 X3 Y4 Z0 F600 ;c\n", 5.0 / 600 * 1.26},
        {"no Z does not count nor move", "G1 X0 Y0 Z0 F600\nG1 X10 Y10 F600\nG1 X3 Y4 Z0 F600\n", 5.0 / 600 * 1.26},
        {"F0 ignored", "G1 X0 Y0 Z0 F600\nG1 X100 Y0 Z0 F0\nG1 X3 Y4 Z0 F600\n", 5.0 / 600 * 1.26},
        {"other order", "G1 X0 Y0 Z0 F600\nG1 Y4 X3 Z0 F600\n", 0},
        {"F with semicolon", "G1 X0 Y0 Z0 F600;\nG1 X3 Y4 Z0 F600;\n", 5.0 / 600 * 1.26},
        {"fraction with semicolon reads 0", "G1 X0 Y0 Z0 F600\nG1 X3 Y4 Z0 F600.5;\n", 0},
        {"CRLF", "G1 X0 Y0 Z0 F600\r\nG1 X3 Y4 Z0 F600\r\n", 5.0 / 600 * 1.26},
        {"NaN reads 0", "G1 X0 Y0 Z0 F600\nG1 Xnan Y4 Z0 F600\n", 4.0 / 600 * 1.26},
        {"two blanks break the move", "G1 X0 Y0 Z0 F600\nG1  X3 Y4 Z0 F600\n", 0},
        {"no newline at the end", "G1 X0 Y0 Z0 F600\nG1 X3 Y4 Z0 F600", 5.0 / 600 * 1.26},
    };
    // SCOPED_TRACE tags any failure with the case name, and the streamed block size tells which
    // read size broke it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t block : kBlockSizes)
            EXPECT_NEAR(estimate3D(c.text, block), c.minutes, 1e-9) << "block " << block;
    }
}

// The expectations show that a later line for the same extruder replaces an earlier one, so A ends
// at 99 and not 1560.22. The "B short" line carries no value and changes nothing. A feeds
// rightLength and B feeds leftLength. The signal fires once, with left as argument 1 and right as
// argument 2.
TEST(Estimate3D, FilamentLinesAndTheSignal)
{
    GCodeText file("; Extruder: A Filament used: [1560.22]\n; Extruder: B Filament used: [12.5]\n"
                   "; Extruder: B short\n; Extruder: A Filament used: [99]\n");
    GCodePrintTimeEstimater e(file.path());
    QSignalSpy spy(&e, &GCodePrintTimeEstimater::onTimeEstimationFinished);
    EXPECT_EQ(e.estimate3D(), 0);
    EXPECT_DOUBLE_EQ(e.rightLength(), 99);
    EXPECT_DOUBLE_EQ(e.leftLength(), 12.5);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy.at(0).at(1).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(spy.at(0).at(2).toDouble(), 99);
}

// Here F, X and Y carry over between lines, and the feed starts at 1. So "start value 1" is 5 mm
// at F1, which is 5 minutes. In the "travel" case the F7800 stays for the next line, giving
// 50/7800 + 40/7800.
TEST(Estimate2D, ModalWordsInAnyOrder)
{
    const struct {
        const char* what;
        const char* text;
        double minutes;
    } cases[] = {
        {"carried feed rate", "G1 X0 Y0 E1 F1200\nG1 X30 Y40 E2\n", 50.0 / 1200},
        {"travel sets and keeps its feed rate", "G1 X0 Y0 F1200\nG1 X30 Y40 F7800\nG1 X30 Y0\n", 50.0 / 7800 + 40.0 / 7800},
        {"F-only line sets the feed rate", "G1 X0 Y0\nG1 F600\nG1 X3 Y4 E1\n", 5.0 / 600},
        {"start value 1", "G1 X0 Y0\nG1 X3 Y4\n", 5.0},
        {"X and Y modal", "G1 X0 Y0 F60\nG1 X3\nG1 Y4\n", 3.0 / 60 + 4.0 / 60},
        {"words in any order", "G1 F60 Y0 X0\nG1 E5 Y4 X3\n", 5.0 / 60},
        {"G0 counts", "G0 X0 Y0 F60\nG0 X3 Y4\n", 5.0 / 60},
        {"comment ignored", "G1 X0 Y0 F60 ; X100\nG1 X3 Y4 ; F1\n", 5.0 / 60},
        {"zero feed ignores the move", "G1 X0 Y0 F60\nG1 X100 F0\nG1 X3 Y4 F60\n", 5.0 / 60},
        {"Z-only line no move", "G1 X0 Y0 F60\nG1 Z5 F6000\nG1 X3 Y4 F60\n", 5.0 / 60},
        {"G10 and G28 are no moves", "G1 X0 Y0 F60\nG10 X100\nG28 X50\nG1 X3 Y4\n", 5.0 / 60},
        {"tabs and many blanks", "G1\tX0  Y0 F60\nG1   X3\tY4\n", 5.0 / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t block : kBlockSizes)
            EXPECT_NEAR(estimate2D(c.text, block), c.minutes, 1e-9) << "block " << block;
    }
}

// The unreadable paths must flag a failed read after both kinds of estimate, and give zero
// lengths.
TEST(Estimate, AFileThatCannotBeReadThroughGivesZeroAndSaysSo)
{
    // /proc/self/mem opens, but reading at offset 0 (never mapped) fails.
    for (const char* path : {"/nonexistent/file.gcode", "/proc/self/mem"}) {
        SCOPED_TRACE(path);
        GCodePrintTimeEstimater e(path);
        EXPECT_EQ(e.estimate3D(), 0);
        EXPECT_TRUE(e.readFailed());
        EXPECT_EQ(e.estimate2D(), 0);
        EXPECT_TRUE(e.readFailed());
        EXPECT_EQ(e.leftLength(), 0);
        EXPECT_EQ(e.rightLength(), 0);
    }
    // The contrast case is an empty file: nothing to count, but it reads cleanly, so readFailed
    // stays false.
    GCodeText empty("");
    GCodePrintTimeEstimater e(empty.path());
    EXPECT_EQ(e.estimate3D(), 0);
    EXPECT_FALSE(e.readFailed()); // read through, no moves: a real 0
}
