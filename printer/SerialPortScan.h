#pragma once

#include "serialports.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>

// The system's serial ports, enumerated in full only when the set of device nodes or the
// device database changed since the last look. The printer thread looks every half second
// while no printer is connected, and Qt's enumeration opens a few thousand files; the busy
// flag of each known port is still read on every look.
class SerialPortScan {
public:
    using Signature = std::function<QByteArray()>;
    using Enumerate = std::function<QList<SerialPortEntry>()>;
    using IsBusy = std::function<bool(const SerialPortEntry&)>;

    SerialPortScan(Signature signature, Enumerate enumerate, IsBusy isBusy);

    // The ports in the enumeration's order. Safe from any thread.
    QList<SerialPortEntry> ports();

    // The names in devFolder and the time of the last change of udevDataFolder (where udev
    // keeps what it knows of each device, such as its maker), in one text. Reading a folder
    // is one system call.
    static QByteArray deviceSignature(const QString& devFolder = QStringLiteral("/dev"),
                                      const QString& udevDataFolder = QStringLiteral("/run/udev/data"));

private:
    Signature signature;
    Enumerate enumerate;
    IsBusy isBusy;
    QMutex mutex;
    bool scanned = false;
    QByteArray lastSignature;
    QList<SerialPortEntry> known;
};
