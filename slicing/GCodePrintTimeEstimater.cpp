/*
 * Both estimates stream the file once through GCodeLineReader and sum straight-line distance
 * divided by feed rate, which is mm over mm/min, so minutes. They store time and lengths in
 * members, set the failure flag from the reader and emit onTimeEstimationFinished. estimate3D
 * takes coordinates and feed from one fixed-order "G1 X Y Z F" line. estimate2D parses free-order
 * G0/G1 words and keeps X, Y and F from line to line. Each call resets time and lengths first, so
 * repeated calls do not add up.
 */
#include "GCodePrintTimeEstimater.h"

#include "GCodeLineParts.h"

#include <cmath>

using namespace GCodeLineParts;

namespace {

// Filament length of a summary line: part 5 without its first and last character.
bool summaryLength(std::string_view line, double& length)
{
    std::string_view parts[6];
    // Fewer than six blank-separated parts leaves length as it was, which is 0 after the reset.
    if (splitAtBlanks(line, parts, 6) < 6)
        return false;
    std::string_view value = parts[5];
    if (value.size() >= 2)
        value = value.substr(1, value.size() - 2);
    else
        value = std::string_view();
    // Dropping '\0' removes nothing, so this only reads the number: a sixth part "x12.5y" gives
    // 12.5.
    length = numberWithout(value, '\0');
    return true;
}

bool isWordBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

GCodePrintTimeEstimater::GCodePrintTimeEstimater(const QString& gcodePath)
    : path(gcodePath)
{
}

double GCodePrintTimeEstimater::estimate3D()
{
    time = 0;
    rightMm = 0;
    leftMm = 0;
    GCodeLineReader reader(path, blockSize);
    bool havePrevious = false;
    float px = 0, py = 0, pz = 0;
    std::string_view line;
    std::string_view parts[5];
    while (reader.nextLine(line)) {
        const std::size_t count = splitAtBlanks(line, parts, 5);
        // Only this exact part order counts. A move missing Z, or with its words in another order,
        // adds no time and does not move the previous point.
        if (count >= 5 && parts[0] == "G1" && beginsWith(parts[1], 'X') && beginsWith(parts[2], 'Y')
            && beginsWith(parts[3], 'Z') && beginsWith(parts[4], 'F')) {
            const float x = static_cast<float>(numberWithout(parts[1], 'X'));
            const float y = static_cast<float>(numberWithout(parts[2], 'Y'));
            const float z = static_cast<float>(numberWithout(parts[3], 'Z'));
            const double feed = feedRate(parts[4]);
            // A zero feed, which includes an unreadable F part, would divide by zero. Such a line
            // is skipped entirely and the last point stays.
            if (feed != 0) {
                if (havePrevious) {
                    const float dx = x - px, dy = y - py, dz = z - pz;
                    // From (0,0,0) to (3,4,0) at F600 this adds 5 / 600 ≈ 0.0083 minutes. The
                    // first accepted move only sets the starting point.
                    time += std::sqrt(dx * dx + dy * dy + dz * dz) / feed;
                }
                px = x;
                py = y;
                pz = z;
                havePrevious = true;
            }
        }
        // The two checks run independently, so a line naming both extruders sets both lengths.
        if (line.find("Extruder: ") != std::string_view::npos) {
            if (line.find("Extruder: A") != std::string_view::npos)
                summaryLength(line, rightMm);
            if (line.find("Extruder: B") != std::string_view::npos)
                summaryLength(line, leftMm);
        }
    }
    // A file that never opened yields no lines, so time and lengths stay 0 and failed tells the
    // caller.
    failed = !reader.isOpen() || reader.failed();
    time *= 1.26;
    emit onTimeEstimationFinished(time, leftMm, rightMm);
    return time;
}

double GCodePrintTimeEstimater::estimate2D()
{
    time = 0;
    rightMm = 0;
    leftMm = 0;
    GCodeLineReader reader(path, blockSize);
    // Feed starts at 1 so moves before any F word are timed rather than dropped. After that, F is
    // kept across lines.
    double feed = 1;
    bool havePrevious = false;
    double x = 0, y = 0;
    std::string_view line;
    while (reader.nextLine(line)) {
        const std::size_t comment = line.find(';');
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);
        std::size_t i = 0;
        while (i < line.size() && isWordBlank(line[i]))
            ++i;
        // The command must be exactly G0 or G1 followed by a blank or the line end. "G01" and
        // "G10" are skipped, as is a line left empty once its comment is cut.
        if (i + 2 > line.size() || line[i] != 'G' || (line[i + 1] != '0' && line[i + 1] != '1')
            || (i + 2 < line.size() && !isWordBlank(line[i + 2])))
            continue;
        i += 2;
        bool moves = false;
        double nx = x, ny = y;
        while (i < line.size()) {
            while (i < line.size() && isWordBlank(line[i]))
                ++i;
            const std::size_t begin = i;
            while (i < line.size() && !isWordBlank(line[i]))
                ++i;
            if (i == begin)
                break;
            const std::string_view word = line.substr(begin, i - begin);
            const std::string_view value = word.substr(1);
            // Words match on their first character only, so Z, E and lower-case letters are
            // ignored. A line with only F sets the feed but adds no time.
            switch (word.front()) {
            case 'X':
                nx = static_cast<float>(numberWithout(value, '\0'));
                moves = true;
                break;
            case 'Y':
                ny = static_cast<float>(numberWithout(value, '\0'));
                moves = true;
                break;
            case 'F':
                feed = numberWithout(value, '\0');
                break;
            default:
                break;
            }
        }
        // A line with no X or Y, or with feed 0, is skipped without moving the previous point.
        if (!moves || feed == 0)
            continue;
        if (havePrevious)
            time += std::sqrt((nx - x) * (nx - x) + (ny - y) * (ny - y)) / feed;
        x = nx;
        y = ny;
        havePrevious = true;
    }
    failed = !reader.isOpen() || reader.failed();
    // No summary lines are read here, so both lengths go out as 0.
    emit onTimeEstimationFinished(time, leftMm, rightMm);
    return time;
}
