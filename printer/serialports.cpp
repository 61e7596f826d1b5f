/*
 * Lists serial ports for the printer link. System ports come through a SerialPortScan built once
 * on first use. Test entries come from a replaceable function stored under extraMutex, and the
 * environment hook turns a text spec into such a function when the build has test hooks.
 */
#include "serialports.h"

#include "SerialPortScan.h"

#include <tolvex_config.h>

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex extraMutex;
// Empty when no test entries are installed; it is read and written only while extraMutex is held.
std::function<QList<SerialPortEntry>()> extraPorts;

QList<SerialPortEntry> enumerateSystemPorts()
{
    QList<SerialPortEntry> result;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        SerialPortEntry entry;
        entry.portName = info.portName();
        entry.manufacturer = info.manufacturer();
        entry.busy = info.isBusy();
        // The info is kept so that the busy check given to the scan can ask the port again later.
        entry.info = info;
        result.append(entry);
    }
    return result;
}

} // namespace

QList<SerialPortEntry> availableSerialPorts()
{
    static SerialPortScan systemPorts([] { return SerialPortScan::deviceSignature(); }, enumerateSystemPorts,
                                      [](const SerialPortEntry& entry) { return entry.info.isBusy(); });
    QList<SerialPortEntry> result = systemPorts.ports();
    std::function<QList<SerialPortEntry>()> extra;
    {
        QMutexLocker lock(&extraMutex);
        // The function is copied under the lock and called after the lock is released, so a slow
        // provider does not hold the mutex and setExtraSerialPortsForTesting is not blocked
        // meanwhile.
        extra = extraPorts;
    }
    if (extra) {
        const auto entries = extra();
        for (const SerialPortEntry& entry : entries) {
            // An unplugged simulated printer leaves the list with its link.
            if (QFileInfo::exists(entry.portName))
                result.append(entry);
        }
    }
    return result;
}

void setExtraSerialPortsForTesting(std::function<QList<SerialPortEntry>()> extra)
{
    QMutexLocker lock(&extraMutex);
    extraPorts = std::move(extra);
}

bool installTestPortsFromEnvironment()
{
#if TOLVEX_TEST_HOOKS
    const QString spec = qEnvironmentVariable("TOLVEX_TEST_SERIAL_PORTS");
    if (spec.isEmpty())
        return false;
    QList<SerialPortEntry> entries;
    const auto items = spec.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const QStringList fields = item.split(QLatin1Char('|'));
        // Items without an absolute path are dropped. Missing fields give an empty manufacturer
        // and an idle port, and only an exact "busy" marks a port busy; for example, "/tmp/p1"
        // alone gives one idle entry.
        if (fields.isEmpty() || !QFileInfo(fields.at(0)).isAbsolute())
            continue;
        SerialPortEntry entry;
        entry.portName = fields.at(0);
        entry.manufacturer = fields.value(1);
        entry.busy = fields.value(2) == QLatin1String("busy");
        entries.append(entry);
    }
    // Returns true even when every item was dropped, in which case an empty list is installed.
    setExtraSerialPortsForTesting([entries]() { return entries; });
    return true;
#else
    return false;
#endif
}
