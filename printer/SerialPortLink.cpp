#include "SerialPortLink.h"

#include "serialports.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QWriteLocker>
#include <cmath>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPrinterIo, "tolvex.printer.io")

QString portOpenFailureText(const QString& name, const QString& why, bool inUse)
{
    if (inUse)
        return QStringLiteral("Serial port %1 is in use by another program (%2)").arg(name, why);
    return QStringLiteral("Serial port %1 does not open: %2 (on Linux the user needs the group dialout)")
        .arg(name, why);
}

void reportPortOpenFailure(const QString& name, const QString& why, bool inUse)
{
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker lock(&mutex);
    const QString key = name + (inUse ? QStringLiteral("|in use") : QStringLiteral("|rights"));
    if (logged.contains(key))
        return;
    logged.insert(key);
    qWarning().noquote() << portOpenFailureText(name, why, inUse);
}

SerialPortLink::SerialPortLink(const QString& portName, int baudRate, const QString& parityLetter, int bits,
                               int stop)
{
    setParameters(portName, baudRate, parityLetter, bits, static_cast<float>(stop));
}

void SerialPortLink::setParameters(const QString& portName, int baudRate, const QString& parityLetter, int bits,
                                   float stop)
{
    name = portName;
    baud = baudRate;
    if (parityLetter == QLatin1String("E"))
        parity = QSerialPort::EvenParity;
    else if (parityLetter == QLatin1String("O"))
        parity = QSerialPort::OddParity;
    else
        parity = QSerialPort::NoParity;
    dataBits = bits;
    if (std::fabs(stop - 1.5f) < 0.001f)
        stopBits = QSerialPort::OneAndHalfStop;
    else if (std::fabs(stop - 2.0f) < 0.001f)
        stopBits = QSerialPort::TwoStop;
    else
        stopBits = QSerialPort::OneStop;
}

bool SerialPortLink::portExists(const QString& portName)
{
    const auto ports = availableSerialPorts();
    for (const SerialPortEntry& entry : ports) {
        if (entry.portName == portName)
            return true;
    }
    return false;
}

bool SerialPortLink::open(const QSerialPortInfo& info, const QString& portName)
{
    QWriteLocker locker(&lock);
    opened = false;
    if (!portExists(portName))
        return false;
    // A null info would empty the port name; test ports open by their path.
    if (!info.isNull())
        setPort(info);
    setPortName(portName);
    bool ok = QSerialPort::open(QIODevice::ReadWrite);
    if (!ok)
        reportPortOpenFailure(portName, errorString(), heldByAnother(info, portName));
    ok = ok && setBaudRate(baud, QSerialPort::AllDirections);
    ok = ok && setDataBits(static_cast<QSerialPort::DataBits>(dataBits));
    ok = ok && setParity(static_cast<QSerialPort::Parity>(parity));
    ok = ok && setStopBits(static_cast<QSerialPort::StopBits>(stopBits));
    ok = ok && setFlowControl(QSerialPort::NoFlowControl);
    opened = ok;
    return ok;
}

bool SerialPortLink::heldByAnother(const QSerialPortInfo& info, const QString& portName)
{
    // Test ports are named by their path; Qt's lock file makes a held port read as busy.
    const QString device = info.isNull() ? portName : info.systemLocation();
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0 || (!info.isNull() && info.isBusy());
}

void SerialPortLink::close()
{
    QWriteLocker locker(&lock);
    QSerialPort::close();
    opened = false;
}

bool SerialPortLink::waitForBytes(int n)
{
    QElapsedTimer clock;
    clock.start();
    while (bytesAvailable() < n && clock.elapsed() < readTimeoutMs) {
        if (!waitForReadyRead(readTimeoutMs)) {
            // A time-out stays in error() until cleared and would read as a port error.
            if (error() == QSerialPort::TimeoutError)
                clearError();
            else if (error() != QSerialPort::NoError)
                break;
        }
    }
    // A thread kept from running past the time-out has not looked at the line yet.
    if (bytesAvailable() < n)
        takeWaitingInput();
    return bytesAvailable() >= n;
}

void SerialPortLink::takeWaitingInput()
{
    if (!waitForReadyRead(0) && error() == QSerialPort::TimeoutError)
        clearError();
}

bool SerialPortLink::hasInput()
{
    if (bytesAvailable() > 0)
        return true;
    // What reached the system's buffer while this thread was not running counts too.
    takeWaitingInput();
    return bytesAvailable() > 0;
}

QByteArray SerialPortLink::readBytes(int n)
{
    const qint64 available = bytesAvailable();
    if (available <= 0)
        return QByteArray();
    return read(qMin<qint64>(n, available));
}

bool SerialPortLink::writePacket(const QByteArray& frame)
{
    // Only input is dropped, so that a late reply of an earlier transaction is not taken for this
    // one's. Output is never dropped, and the frame leaves before its reply is waited for: a reply
    // wait returns as soon as input is there, and a frame left queued behind it would be lost.
    clear(QSerialPort::Input);
    qCDebug(lcPrinterIo) << frame.size();
    write(frame);
    return flushOutput();
}

bool SerialPortLink::flushOutput()
{
    // Not flush(): it writes without waiting until the port takes bytes, and a full buffer
    // then reads as a write error, which would end the connection.
    QElapsedTimer clock;
    clock.start();
    while (bytesToWrite() > 0 && clock.elapsed() < readTimeoutMs) {
        if (!waitForBytesWritten(static_cast<int>(qMax<qint64>(readTimeoutMs - clock.elapsed(), 1)))) {
            if (error() == QSerialPort::TimeoutError)
                clearError();
            else if (error() != QSerialPort::NoError)
                break;
        }
    }
    return bytesToWrite() == 0;
}
