/*
 * Streams the slicer's G-code through GCodeLineReader into an AtomicFileWriter, with the start
 * lines before it and the end lines after it. Each slicer line is either copied verbatim or passed
 * through filterGCodeLine. That filter rewrites or drops header comments and puts a pause command
 * ahead of lines that reach the next pause height. Output collects in a byte buffer written out in
 * chunks of about 1 MiB. The target is committed only when reading and all writes succeeded, and
 * is cancelled otherwise. pauseIndex is shared by both methods and is reset at the start of each
 * write.
 */
#include "GCodeWriter.h"

#include "AtomicFileWriter.h"
#include "GCodeLineParts.h"
#include "GCodeLineReader.h"
#include "NumberFormat.h"
#include "SlicerAddress.h"
#include "SlicerProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

using namespace GCodeLineParts;

void GCodeWriter::setStartEndGCode(const QStringList& start, const QStringList& end)
{
    startLines = start;
    endLines = end;
}

void GCodeWriter::setGCodeFile(const QString& slicerGCodePath)
{
    gcodePath = slicerGCodePath;
}

void GCodeWriter::setPauseHeights(const QList<double>& heights)
{
    ownHeights = heights;
    // The flag separates an explicitly set empty list, meaning no pauses, from the default of
    // using the process-wide heights.
    ownHeightsSet = true;
}

void GCodeWriter::usePauseHeightsOfProcess()
{
    ownHeights.clear();
    ownHeightsSet = false;
}

const QList<double>& GCodeWriter::heights() const
{
    return ownHeightsSet ? ownHeights : pauseHeights();
}

QByteArray GCodeWriter::filterGCodeLine(QByteArray& line)
{
    // The header rules return before the pause rule, so a matched comment line never triggers a
    // pause.
    if (line.contains("; Fabrikor Industries")) {
        line = "; Vorn Industries";
        return QByteArray();
    }
    if (line.contains("; Quorvane") || line.contains(kSlicerAddressComment)) {
        line.clear();
        return QByteArray();
    }
    const QList<double>& list = heights();
    // Every height has had its pause, so nothing more is inserted.
    if (pauseIndex >= list.size())
        return QByteArray();
    std::string_view parts[4];
    const std::string_view text(line.constData(), static_cast<size_t>(line.size()));
    // The line needs at least six blank-separated parts, and its first four must start with G, X,
    // Y and Z in that order.
    if (splitAtBlanks(text, parts, 4) < 6 || !beginsWith(parts[0], 'G') || !beginsWith(parts[1], 'X')
        || !beginsWith(parts[2], 'Y') || !beginsWith(parts[3], 'Z'))
        return QByteArray();
    const double h = list.at(pauseIndex);
    // Only one pause is inserted per line. With heights 1.0 and 2.0, a first qualifying line at
    // Z2.2 gets the pause for 1.0. The pause for 2.0 then goes ahead of the next qualifying line,
    // whose Z is also at least 2.0.
    if (numberWithout(parts[3], 'Z') < h)
        return QByteArray();
    ++pauseIndex;
    return "M322 Z" + QByteArray::fromStdString(formatGStd(h));
}

bool GCodeWriter::writeGCodeFile(const QString& target, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    GCodeLineReader reader(gcodePath, blockSize);
    // The source is opened before the target, so an unreadable file creates nothing.
    if (!reader.isOpen())
        return fail(QCoreApplication::translate("GCodeWriter", "cannot read the slicer's G-code %1").arg(gcodePath));
    AtomicFileWriter file(target);
    if (!file.open())
        return fail(QStringLiteral("%1: %2").arg(target, file.errorString()));

    pauseIndex = 0;
    QByteArray out;
    constexpr int kFlushSize = 1 << 20;
    // A small job needs no full flush buffer.
    out.reserve(static_cast<int>(std::min<qint64>(kFlushSize, QFileInfo(gcodePath).size())) + 4096);
    bool writeOk = true;
    auto flush = [&] {
        if (!file.write(out))
            writeOk = false;
        out.clear();
    };
    for (const QString& l : startLines)
        out += l.toLocal8Bit() + '\n';

    std::string_view view;
    QByteArray line;
    bool tooLong = false;
    while (writeOk && reader.nextLine(view)) {
        // Empty lines are dropped from the output.
        if (view.empty())
            continue;
        if (view.size() > kLongestLine) {
            tooLong = true;
            break;
        }
        // Most lines pass unchanged; only lines the rules may touch are copied.
        const bool mayChange = view.find("; ") != std::string_view::npos
            || (pauseIndex < heights().size() && view.front() == 'G');
        if (!mayChange) {
            out.append(view.data(), static_cast<int>(view.size()));
            out += '\n';
        } else {
            line = QByteArray(view.data(), static_cast<int>(view.size()));
            const QByteArray ahead = filterGCodeLine(line);
            if (!ahead.isEmpty())
                out += ahead + '\n';
            if (!line.isEmpty())
                out += line + '\n';
        }
        // flush empties out after each write. A failed write clears writeOk, which ends the loop.
        if (out.size() >= kFlushSize)
            flush();
    }
    // The partial target is cancelled, so a bad source leaves the target as it was.
    if (reader.failed() || tooLong) {
        file.cancel();
        return fail(tooLong
                        ? QCoreApplication::translate("GCodeWriter", "a line of %1 is longer than 1 GiB").arg(gcodePath)
                        : QCoreApplication::translate("GCodeWriter", "read error in %1").arg(gcodePath));
    }
    // A blank line separates the slicer's lines from the end lines.
    out += '\n';
    for (const QString& l : endLines)
        out += l.toLocal8Bit() + '\n';
    flush();
    // Commit comes only after the final flush, so all buffered bytes are in the file before it
    // replaces the target.
    if (!writeOk || !file.commit())
        return fail(QStringLiteral("%1: %2").arg(target, file.errorString()));
    return true;
}
