#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string_view>

// Reads a text file line by line in large blocks, without allocating per line. A line
// ends at "\n"; the "\r" of a "\r\n" is dropped. Lines of any length come whole.
class GCodeLineReader {
public:
    explicit GCodeLineReader(const QString& path);

    bool isOpen() const { return open; }
    // The next line; valid until the next call. False at the end of the file or on a
    // read error (then failed() is true).
    bool nextLine(std::string_view& line);
    bool failed() const { return readError; }

private:
    bool fill();

    QFile file;
    QByteArray buffer;
    qint64 start = 0;   // first unread byte in buffer
    qint64 filled = 0;  // bytes held in buffer
    bool open = false;
    bool atEnd = false;
    bool readError = false;
};
