// G-code files: the line reader, the print-time estimates and the G-code writer. The
// first byte picks a small read block, so that short inputs exercise every refill;
// reads in small and in large blocks must give the same results.
#include "FuzzSupport.h"

#include "GCodePrintTimeEstimater.h"
#include "GCodeWriter.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietQt();
    Fuzz::privateFolder();
    return 0;
}

namespace {

// Larger than the inputs the fuzzer makes, so one read takes the whole file (the
// program's 1 MiB blocks would cost more in allocation than the parse).
constexpr std::size_t kWholeFileBlock = std::size_t(1) << 16;

bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

struct Estimate {
    double time3D, time2D, left, right;
};

Estimate estimate(const QString& path, std::size_t block)
{
    GCodePrintTimeEstimater e(path);
    e.setReadBlockSize(block);
    Estimate result;
    result.time3D = e.estimate3D();
    Fuzz::require(!e.readFailed(), "the 3D estimate reads a plain file");
    result.left = e.leftLength();
    result.right = e.rightLength();
    result.time2D = e.estimate2D();
    Fuzz::require(!e.readFailed(), "the 2D estimate reads a plain file");
    return result;
}

QByteArray job(const QString& input, const QString& target, std::size_t block)
{
    GCodeWriter writer;
    writer.setStartEndGCode({"M136 (start)"}, {"M137 (end)"});
    writer.setGCodeFile(input);
    writer.setPauseHeights({0.5, 1, 2.5});
    writer.setReadBlockSize(block);
    QString error;
    Fuzz::require(writer.writeGCodeFile(target, &error), "the writer copies a plain file");
    QFile file(target);
    Fuzz::require(file.open(QIODevice::ReadOnly), "the job can be read");
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t block = 1 + data[0] % 16;
    const QString input = Fuzz::privateFolder() + "in.gcode";
    Fuzz::writeFileOrDie(input, Fuzz::bytesOf(data + 1, size - 1));

    const Estimate small = estimate(input, block);
    const Estimate whole = estimate(input, kWholeFileBlock);
    Fuzz::require(same(small.time3D, whole.time3D) && same(small.time2D, whole.time2D) && same(small.left, whole.left)
                      && same(small.right, whole.right),
                  "the estimates do not depend on the read block");

    const QByteArray smallJob = job(input, Fuzz::privateFolder() + "small.gcode", block);
    const QByteArray wholeJob = job(input, Fuzz::privateFolder() + "whole.gcode", kWholeFileBlock);
    Fuzz::require(smallJob == wholeJob, "the job does not depend on the read block");
    Fuzz::require(smallJob.startsWith("M136 (start)\n") && smallJob.endsWith("\nM137 (end)\n"),
                  "the job is framed by the machine's lines");
    return 0;
}
