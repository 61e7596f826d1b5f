/*
 * Wraps one SerialPortLink for the drivers. connectionType is -1 until open succeeds and 1
 * afterwards, and each byte operation checks it first. On a driver that is not open, reads give an
 * empty array, write and the checks give false, and the time-out reads as zero, so the null port
 * is never touched.
 */
#include "VornGeneralDriver.h"

#include "SerialPortLink.h"

#include <QDebug>

VornGeneralDriver::VornGeneralDriver() = default;

VornGeneralDriver::~VornGeneralDriver()
{
    if (connectionType == 1 && port)
        port->close();
}

bool VornGeneralDriver::open(const QSerialPortInfo& info, const QString& name)
{
    // A driver opens once; any type other than -1 refuses another open.
    if (connectionType != -1) {
        qDebug() << "driver has other type";
        return false;
    }
    // Fixed line: 115200 baud, no parity, eight data bits, one stop bit. On a failed open the link
    // is released, so port stays null while the type stays -1.
    port = std::make_unique<SerialPortLink>(name, 115200, QStringLiteral("N"), 8, 1);
    if (port->open(info, name)) {
        connectionType = 1;
        return true;
    }
    qDebug() << "Serial can not open";
    port.reset();
    return false;
}

QByteArray VornGeneralDriver::readByte()
{
    if (connectionType != 1)
        return QByteArray();
    // The wait's result is only logged as 1 or 0; readBytes is called either way.
    const bool got = port->waitForBytes(1);
    qCDebug(lcPrinterIo) << (got ? "1" : "0");
    return port->readBytes(1);
}

bool VornGeneralDriver::hasInput()
{
    return connectionType == 1 && port->hasInput();
}

bool VornGeneralDriver::write(const QByteArray& frame)
{
    return connectionType == 1 && port->writePacket(frame);
}

void VornGeneralDriver::setReadTimeout(int ms)
{
    if (connectionType == 1)
        port->readTimeoutMs = ms;
}

int VornGeneralDriver::readTimeout() const
{
    return connectionType == 1 ? port->readTimeoutMs : 0;
}

bool VornGeneralDriver::hasPortError() const
{
    if (connectionType != 1)
        return false;
    const auto error = port->error();
    // Example: a poll that merely timed out leaves TimeoutError and keeps the connection.
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}
