// The G-code writer: header rewrite, pause lines, framing, whole lines and atomic output.
#include "FileBytes.h"
#include "GCodeWriter.h"
#include "SlicerProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each run call writes the input, sets start/end lines, the source file and the pause heights,
// then writes the output and returns its bytes. All three settings are set again on every call
// because the one writer is reused within a test.
class Writer : public ::testing::Test {
protected:
    QString input() const { return dir.path() + "/in.gcode"; }
    QString output() const { return dir.path() + "/out.gcode"; }
    QByteArray run(const QByteArray& slicer, const QList<double>& heights, const QStringList& start = {},
                   const QStringList& end = {})
    {
        EXPECT_TRUE(writeBytes(input(), slicer));
        writer.setStartEndGCode(start, end);
        writer.setGCodeFile(input());
        writer.setPauseHeights(heights);
        QString error;
        // The error text is printed only when the write fails.
        EXPECT_TRUE(writer.writeGCodeFile(output(), &error)) << error.toStdString();
        return readBytes(output());
    }

    QTemporaryDir dir;
    GCodeWriter writer;
};

} // namespace

// Compares against committed fixture files. It runs twice on the same writer to show that no pause
// state carries over. It then runs with 3-byte reads so that lines and CRLF pairs are split across
// reads.
TEST_F(Writer, GoldenJob)
{
    const QString fixtures = QStringLiteral(TOLVEX_SOURCE_DIR "/tests/slicing/fixtures/writer/");
    writer.setStartEndGCode({"M136 (start)", "G21"}, {"M18", "M137 (end)"});
    writer.setGCodeFile(fixtures + "slicer.gcode");
    writer.setPauseHeights({1, 2, 2.5, 9});
    ASSERT_TRUE(writer.writeGCodeFile(output()));
    const QByteArray expected = readBytes(fixtures + "expected.gcode");
    ASSERT_FALSE(expected.isEmpty());
    // Comparing as std::string lets gtest print a readable diff of the two outputs.
    EXPECT_EQ(readBytes(output()).toStdString(), expected.toStdString());
    // The same job again from the same writer gives the same pauses.
    ASSERT_TRUE(writer.writeGCodeFile(dir.path() + "/again.gcode"));
    EXPECT_EQ(readBytes(dir.path() + "/again.gcode"), expected);
    // Reads of a few bytes split lines and line ends anywhere.
    writer.setReadBlockSize(3);
    ASSERT_TRUE(writer.writeGCodeFile(dir.path() + "/small-reads.gcode"));
    EXPECT_EQ(readBytes(dir.path() + "/small-reads.gcode"), expected);
}

// The expectations show the M322 line going before the first line whose Z reaches a height, with
// at most one per line. In "one pause per line" both heights are below Z5, yet the second waits
// for the next line. A height that is never reached adds nothing. 12.3456789 is printed as
// 12.3457, which is six significant digits.
TEST_F(Writer, PauseRule)
{
    const struct {
        const char* what;
        QList<double> heights;
        const char* in;
        const char* out;
    } cases[] = {
        {"pauses ahead of the lines reaching them", {1.0, 2.0},
         "G1 X1 Y1 Z0.5 F900 E1\nG1 X1 Y1 Z1.0 F900 E1\nG1 X2 Y2 Z2.5 F900 E1\n",
         "G1 X1 Y1 Z0.5 F900 E1\nM322 Z1\nG1 X1 Y1 Z1.0 F900 E1\nM322 Z2\nG1 X2 Y2 Z2.5 F900 E1\n\n"},
        {"one pause per line", {1, 2},
         "G1 X1 Y1 Z5 F900 E1\nG1 X1 Y1 Z5 F900 E2\n",
         "M322 Z1\nG1 X1 Y1 Z5 F900 E1\nM322 Z2\nG1 X1 Y1 Z5 F900 E2\n\n"},
        {"five parts never", {1}, "G1 X1 Y1 Z3 F900\n", "G1 X1 Y1 Z3 F900\n\n"},
        {"lower case never", {1}, "g1 x1 y1 z3 f900 e1\n", "g1 x1 y1 z3 f900 e1\n\n"},
        {"two blanks never", {1}, "G1  X1 Y1 Z3 F900 E1\n", "G1  X1 Y1 Z3 F900 E1\n\n"},
        {"height above every Z", {50}, "G1 X1 Y1 Z3 F900 E1\n", "G1 X1 Y1 Z3 F900 E1\n\n"},
        {"Z no number counts as 0", {0}, "G1 X1 Y1 Zabc F900 E1\n", "M322 Z0\nG1 X1 Y1 Zabc F900 E1\n\n"},
        {"six-digit height", {12.3456789}, "G1 X1 Y1 Z13 F900 E1\n", "M322 Z12.3457\nG1 X1 Y1 Z13 F900 E1\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.in, c.heights).toStdString(), c.out);
    }
}

// The slicer's three opening comment lines give way to one fixed comment line. Blank lines in the
// body are dropped, and one blank line comes before the end lines.
TEST_F(Writer, HeaderLinesAndFraming)
{
    const QByteArray out = run("; Fabrikor Industries zazirizaza v2\n; Quorvane x\n; https://zazirizaza.invalid/\n"
                               "\nL1\n\nL2\n",
                               {}, {"S1", "S2"}, {"E1"});
    EXPECT_EQ(out.toStdString(), "S1\nS2\n; Vorn Industries\nL1\nL2\n\nE1\n");
    // Even with empty input the output is framed: the start lines, a blank line, then the end
    // lines.
    EXPECT_EQ(run("", {}, {"S1"}, {"E1"}).toStdString(), "S1\n\nE1\n");
}

// The comment line is 1200 bytes and the next line holds bytes that are not UTF-8. Both must come
// through byte for byte, with CRLF turned into LF and a newline added to the last line.
TEST_F(Writer, LinesAreCopiedWholeAsBytes)
{
    const QByteArray longComment = "; " + QByteArray(1198, 'G');
    const QByteArray latin = "; caf\xe9 \xff\xfe bytes";
    const QByteArray out = run(longComment + "\r\n" + latin + "\r\nG1 X1 Y1 Z1 F1\r\nlast without end", {});
    EXPECT_EQ(out, longComment + "\n" + latin + "\nG1 X1 Y1 Z1 F1\nlast without end\n\n");
    EXPECT_FALSE(out.contains('\r'));
}

// A missing source, a source that fails mid-read and a missing target folder must each fail
// without changing the existing target.
TEST_F(Writer, FailuresLeaveTheTargetUntouched)
{
    ASSERT_TRUE(writeBytes(output(), "good old job\n"));
    writer.setStartEndGCode({"S1"}, {"E1"});
    writer.setGCodeFile(dir.path() + "/missing.gcode");
    QString error;
    EXPECT_FALSE(writer.writeGCodeFile(output(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(output()), "good old job\n");
    // Opens, but reading at offset 0 (never mapped) fails.
    writer.setGCodeFile("/proc/self/mem");
    EXPECT_FALSE(writer.writeGCodeFile(output(), &error));
    EXPECT_TRUE(error.startsWith("read error")) << error.toStdString();
    EXPECT_EQ(readBytes(output()), "good old job\n");

    ASSERT_TRUE(writeBytes(input(), "L1\n"));
    writer.setGCodeFile(input());
    // The missing folders must not be created on the way.
    EXPECT_FALSE(writer.writeGCodeFile(dir.path() + "/no/such/folder/out.gcode", &error));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/no"));
    // Two files are left: in.gcode and out.gcode. Anything more would be a leftover temporary
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no temporary file left
}

// A writer that is not given heights takes the process-wide list; it is emptied at the end for the
// tests that follow.
TEST_F(Writer, ProcessWidePauseHeightsByDefault)
{
    pauseHeights() = {1};
    GCodeWriter plain;
    ASSERT_TRUE(writeBytes(input(), "G1 X1 Y1 Z2 F9 E1\n"));
    plain.setGCodeFile(input());
    ASSERT_TRUE(plain.writeGCodeFile(output()));
    EXPECT_EQ(readBytes(output()), "M322 Z1\nG1 X1 Y1 Z2 F9 E1\n\n");
    pauseHeights().clear();
}
