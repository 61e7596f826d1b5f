#pragma once

#include "PrinterTiming.h"
#include "S3GPacket.h"
#include "VornGeneralDriver.h"

class VornMachineThread;

struct UsbId {
    int pid = 0;
    int vid = 0;
    int modelIndex() const;
};

// s3g driver for printers running the Sailfish firmware.
class VornKordoSailfish : public VornGeneralDriver {
public:
    explicit VornKordoSailfish(VornMachineThread* owner, const PrinterTiming& timing = PrinterTiming());

    // A reply attempt that completes nothing after this many bytes counts as a time-out.
    static constexpr int kNoiseLimitBytes = 1024;

    S3GReply transact(const QByteArray& frame, int attempts, bool isQuery);
    S3GReply sendAction(const QByteArray& frame);
    S3GReply sendQuery(const QByteArray& frame);
    S3GReply sendQueryNoRetry(const QByteArray& frame, int attempts);

    void getVersion(int& minor, int& major);
    bool handshake();
    QByteArray readEeprom(int offset, int count);
    bool readUsbId();
    static UsbId parseUsbId(const QByteArray& bytes, int length);
    int readToolCount();
    void readCurrentTemperature(int tool);
    int readTargetTemperature(int tool);
    // pauseFirst: send the pause toggle and wait the type's interval before the abort;
    // only right while a job is running, since the toggle resumes a paused one.
    void cancel(bool abortNow, bool pauseFirst);
    void abortImmediately();

    void setOption(int) override {}
    void setMode(int) override {}
    void readTemperatures() override;
    void afterTemperatures() override {}
    void cancel(bool abortNow) override { cancel(abortNow, true); }
    void pause() override;
    void resume() override;
    bool isBusy() override { return false; }
    QString machineName() override;
    bool initialize(bool fromChoice) override;

    QString cachedName;
    int versionMinor = 0;
    int versionMajor = 0;
    UsbId usbId;
    int toolCount = -1;

private:
    void reportMachineType(int code);

    VornMachineThread* owner;
    PrinterTiming timing;
    ReplyParser parser;
};

QByteArray s3gFrame(std::initializer_list<uint8_t> payload);
