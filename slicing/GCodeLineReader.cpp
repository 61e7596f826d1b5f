#include "GCodeLineReader.h"

#include <cstring>

namespace {
constexpr qint64 kBlockSize = 1 << 20;
}

GCodeLineReader::GCodeLineReader(const QString& path)
    : file(path)
{
    open = file.open(QIODevice::ReadOnly);
    buffer.resize(kBlockSize);
}

bool GCodeLineReader::fill()
{
    if (atEnd)
        return false;
    // Keep the unfinished line at the front; grow when one line fills the buffer.
    const qint64 rest = filled - start;
    if (start > 0 && rest > 0)
        std::memmove(buffer.data(), buffer.constData() + start, static_cast<size_t>(rest));
    start = 0;
    filled = rest;
    if (filled == buffer.size())
        buffer.resize(buffer.size() * 2);
    const qint64 got = file.read(buffer.data() + filled, buffer.size() - filled);
    if (got < 0) {
        readError = true;
        atEnd = true;
        return false;
    }
    if (got == 0) {
        atEnd = true;
        return false;
    }
    filled += got;
    return true;
}

bool GCodeLineReader::nextLine(std::string_view& line)
{
    if (!open)
        return false;
    qint64 searchFrom = start;
    for (;;) {
        const char* begin = buffer.constData() + searchFrom;
        const void* newline = std::memchr(begin, '\n', static_cast<size_t>(filled - searchFrom));
        if (newline) {
            const char* lineBegin = buffer.constData() + start;
            const char* lineEnd = static_cast<const char*>(newline);
            start = lineEnd - buffer.constData() + 1;
            if (lineEnd > lineBegin && lineEnd[-1] == '\r')
                --lineEnd;
            line = std::string_view(lineBegin, static_cast<size_t>(lineEnd - lineBegin));
            return true;
        }
        const qint64 scanned = filled - start;
        if (!fill()) {
            if (readError || filled == start)
                return false;
            // Last line without a line end.
            const char* lineBegin = buffer.constData() + start;
            const char* lineEnd = buffer.constData() + filled;
            start = filled;
            if (lineEnd > lineBegin && lineEnd[-1] == '\r')
                --lineEnd;
            line = std::string_view(lineBegin, static_cast<size_t>(lineEnd - lineBegin));
            return true;
        }
        searchFrom = start + scanned;
    }
}
