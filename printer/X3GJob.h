#pragma once

#include "S3GPacket.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class VornKordoSailfish;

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

// Print-job source stepped by the printer thread.
class MachineBuilder {
public:
    virtual ~MachineBuilder() = default;
    virtual double progress() const = 0;
    virtual bool isFinished() const = 0;
    virtual void step() = 0;
    virtual bool isValid() const { return true; }
};

// Streams an X3G file to the printer one command per step.
class Direct : public MachineBuilder {
public:
    Direct(VornKordoSailfish* driver, const QString& path);

    double progress() const override;
    bool isFinished() const override { return finished; }
    void step() override;

    bool fileRead() const { return readOk; }
    // Nothing more will be sent: a command could not be cut out.
    bool stalled() const { return !hasMore && !finished; }
    // Status of the last action's reply; Success when none was sent yet.
    ReplyStatus lastActionStatus() const { return lastStatus; }

    X3GReader reader;
    VornKordoSailfish* driver;
    bool hasMore;
    bool waitRetry = false;
    bool finished = false;

private:
    bool readOk = false;
    ReplyStatus lastStatus = ReplyStatus::Success;
    int refusedRuns = 0;
};
