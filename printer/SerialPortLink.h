#pragma once

#include <QLoggingCategory>
#include <QReadWriteLock>
#include <QSerialPort>
#include <QSerialPortInfo>

Q_DECLARE_LOGGING_CATEGORY(lcPrinterIo)

// The log line for a port that exists but does not open, with Qt's reason. inUse: the
// user may open the device (or Qt's port list says busy), so another program holds it;
// otherwise the user lacks the right to open it.
QString portOpenFailureText(const QString& name, const QString& why, bool inUse);
// Logs that line once per port and kind, as the printer thread retries every pass.
void reportPortOpenFailure(const QString& name, const QString& why, bool inUse);

// The printer's serial port with its fixed line parameters and a bounded wait for input.
class SerialPortLink : public QSerialPort {
public:
    SerialPortLink(const QString& name, int baud, const QString& parity, int dataBits, int stopBits);

    void setParameters(const QString& name, int baud, const QString& parity, int dataBits, float stopBits);
    static bool portExists(const QString& name);

    bool open(const QSerialPortInfo& info, const QString& name);
    void close() override;
    bool isLinkOpen() const { return opened; }

    bool waitForBytes(int n);
    // Whether a byte can be read at once, without waiting.
    bool hasInput();
    QByteArray readBytes(int n);
    // Writes the frame out; false when the line did not take it within the read time-out.
    bool writePacket(const QByteArray& frame);

    int readTimeoutMs = 500;

    QString name;
    int baud = 115200;
    int parity = QSerialPort::NoParity;
    int dataBits = QSerialPort::Data8;
    int stopBits = QSerialPort::OneStop;

private:
    // Whether the failed open was another program's doing rather than a lack of rights.
    static bool heldByAnother(const QSerialPortInfo& info, const QString& name);
    bool flushOutput();
    // Moves what the system holds for the port into its buffer, without waiting.
    void takeWaitingInput();

    bool opened = false;
    QReadWriteLock lock;
};
