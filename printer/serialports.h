#pragma once

#include <QList>
#include <QSerialPortInfo>
#include <QString>
#include <functional>

// One serial port as the printer link sees it. Real ports carry their QSerialPortInfo;
// test ports (pseudo-terminals, which Qt never lists) have an absolute path and a null info.
struct SerialPortEntry {
    QString portName;
    QString manufacturer;
    bool busy = false;
    QSerialPortInfo info;
};

// The real ports in Qt's order, then the test entries whose paths exist.
QList<SerialPortEntry> availableSerialPorts();

// Extra entries appended to availableSerialPorts(); an empty function removes them.
void setExtraSerialPortsForTesting(std::function<QList<SerialPortEntry>()> extra);

// Reads TOLVEX_TEST_SERIAL_PORTS="path|manufacturer[|busy];..." when the build has the
// test hooks; does nothing otherwise. Returns whether entries were installed.
bool installTestPortsFromEnvironment();
