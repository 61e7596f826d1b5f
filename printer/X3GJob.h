#pragma once

#include "S3GPacket.h"
#include "X3GReader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class VornKordoSailfish;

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
