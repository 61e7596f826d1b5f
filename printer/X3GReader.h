#pragma once

#include <QByteArray>
#include <cstdint>

// Cuts an X3G file (s3g payloads back to back) into commands.
class X3GReader {
public:
    // A 149 message holds up to 20 characters and its terminating zero, as gpx writes it.
    static constexpr int kMessageTextBytes = 21;
    // A 153 build name: its zero byte lies within this many bytes after the first 4.
    static constexpr int kBuildNameTextBytes = 225;
    // Only the end of a 153 name goes to the printer.
    static constexpr int kBuildNameSentBytes = 24;

    bool next();
    QByteArray arguments() const;
    bool actionLength();
    bool queryLength();
    bool toolActionLength();
    bool toolQueryLength();

    QByteArray data;
    int pos = 0;
    int len = 0;
    uint8_t cmd = 0;

private:
    int byteAt(int offset) const; // argument byte at offset, -1 beyond the end
    bool setLength(int length);
    bool textLength(int fixed, int window);
};
