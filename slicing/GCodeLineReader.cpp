#include "GCodeLineReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// One read never asks for more than this; the line may still grow past it.
constexpr std::size_t kLargestRead = std::size_t(1) << 30;

} // namespace

GCodeLineReader::GCodeLineReader(const QString& path, std::size_t size)
    : file(path)
    , blockSize(std::max<std::size_t>(size, 1))
{
    open = file.open(QIODevice::ReadOnly);
    if (open)
        open = grow();
}

bool GCodeLineReader::grow()
{
    // Sizes are size_t throughout: a line past 1 GiB once overflowed an int here.
    const std::size_t extra = std::max(capacity, blockSize);
    if (capacity > std::numeric_limits<std::size_t>::max() - extra)
        return false;
    // realloc moves large blocks by remapping pages instead of copying them.
    char* bigger = static_cast<char*>(std::realloc(buffer.get(), capacity + extra));
    if (!bigger)
        return false;
    buffer.release();
    buffer.reset(bigger);
    capacity += extra;
    return true;
}

bool GCodeLineReader::fill()
{
    if (atEnd)
        return false;
    // Keep the unfinished line at the front; grow when one line fills the buffer.
    const std::size_t rest = filled - start;
    if (start > 0 && rest > 0)
        std::memmove(buffer.get(), buffer.get() + start, rest);
    start = 0;
    filled = rest;
    if (filled == capacity && !grow()) {
        readError = true;
        atEnd = true;
        return false;
    }
    const std::size_t want = std::min(capacity - filled, kLargestRead);
    const qint64 got = file.read(buffer.get() + filled, static_cast<qint64>(want));
    if (got < 0) {
        readError = true;
        atEnd = true;
        return false;
    }
    if (got == 0) {
        atEnd = true;
        return false;
    }
    filled += static_cast<std::size_t>(got);
    return true;
}

bool GCodeLineReader::nextLine(std::string_view& line)
{
    if (!open)
        return false;
    std::size_t searchFrom = start;
    for (;;) {
        const char* data = buffer.get();
        const void* newline = std::memchr(data + searchFrom, '\n', filled - searchFrom);
        if (newline) {
            const char* lineBegin = data + start;
            const char* lineEnd = static_cast<const char*>(newline);
            start = static_cast<std::size_t>(lineEnd - data) + 1;
            if (lineEnd > lineBegin && lineEnd[-1] == '\r')
                --lineEnd;
            line = std::string_view(lineBegin, static_cast<std::size_t>(lineEnd - lineBegin));
            return true;
        }
        const std::size_t scanned = filled - start;
        if (!fill()) {
            if (readError || filled == start)
                return false;
            // Last line without a line end.
            const char* lineBegin = buffer.get() + start;
            const char* lineEnd = buffer.get() + filled;
            start = filled;
            if (lineEnd > lineBegin && lineEnd[-1] == '\r')
                --lineEnd;
            line = std::string_view(lineBegin, static_cast<std::size_t>(lineEnd - lineBegin));
            return true;
        }
        searchFrom = start + scanned;
    }
}
