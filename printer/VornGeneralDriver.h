#pragma once

#include "VornBaseDriver.h"

#include <QByteArray>
#include <QSerialPortInfo>
#include <memory>

class SerialPortLink;

// Base of the printer drivers: owns the serial link and its byte-level operations.
class VornGeneralDriver : public VornBaseDriver {
public:
    VornGeneralDriver();
    ~VornGeneralDriver() override;
    VornGeneralDriver(const VornGeneralDriver&) = delete;
    VornGeneralDriver& operator=(const VornGeneralDriver&) = delete;

    int type() const { return connectionType; }
    bool open(const QSerialPortInfo& info, const QString& name);
    QByteArray readByte();
    bool hasInput();
    // Whether the frame went out on the line.
    bool write(const QByteArray& frame);
    void setReadTimeout(int ms);
    int readTimeout() const;
    // A time-out is no port error; a read or resource error is.
    bool hasPortError() const;

protected:
    int connectionType = -1;
    std::unique_ptr<SerialPortLink> port;
};
