#pragma once

#include <QString>

// The printer-driver interface that the printer thread and the job streamer call.
class VornBaseDriver {
public:
    virtual ~VornBaseDriver() = default;
    virtual void setOption(int value) = 0;
    virtual void setMode(int value) = 0;
    virtual void readTemperatures() = 0;
    virtual void afterTemperatures() = 0;
    virtual void cancel(bool abortNow) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool isBusy() = 0;
    virtual QString machineName() = 0;
    // fromChoice: the port was taken because the user chose a port.
    virtual bool initialize(bool fromChoice) = 0;
};
