#pragma once

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

// Reads a text file line by line in large blocks, without allocating per line. A line
// ends at "\n"; the "\r" of a "\r\n" is dropped. Lines of any length come whole, as far
// as memory allows.
class GCodeLineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = std::size_t(1) << 20;

    // blockSize: the buffer's first size and its least growth; each read fills the room there is.
    explicit GCodeLineReader(const QString& path, std::size_t blockSize = kDefaultBlockSize);

    bool isOpen() const { return open; }
    // The next line; valid until the next call. False at the end of the file or on a
    // read error (then failed() is true).
    bool nextLine(std::string_view& line);
    // A read failed, or a line did not fit in memory.
    bool failed() const { return readError; }

private:
    struct FreeBuffer {
        void operator()(char* p) const { std::free(p); }
    };

    bool fill();
    bool grow();

    QFile file;
    std::unique_ptr<char, FreeBuffer> buffer;
    std::size_t capacity = 0;
    std::size_t blockSize;
    std::size_t start = 0;  // first unread byte in buffer
    std::size_t filled = 0; // bytes held in buffer
    bool open = false;
    bool atEnd = false;
    bool readError = false;
};
