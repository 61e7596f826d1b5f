/*
 * Tests the seam through which test ports join the system's serial port list, the scanner that
 * enumerates ports again only when the device folders change, and the text and warnings of a
 * failed port open. Test entries are installed with setExtraSerialPortsForTesting, which is
 * process-wide state, so each test that sets them clears them with an empty function at its end.
 * The warning handler collects Qt warnings into a file-level list that the test installing it
 * clears first.
 */
#include "SerialPortLink.h"
#include "SerialPortScan.h"
#include "serialports.h"

#include <tolvex_config.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Shared with recordWarning, a plain function that has no other place to put what it receives.
QStringList warnings;

// Keeps only warnings; debug and info messages pass without being recorded.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

} // namespace

TEST(SerialPortSeam, TestEntriesFollowTheRealPortsWhileTheirPathsExist)
{
    QTemporaryDir dir;
    const QString present = dir.path() + "/ttyA";
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The count of real ports is taken before the seam is set, so the test holds whatever hardware
    // the machine has.
    const int real = availableSerialPorts().size();
    setExtraSerialPortsForTesting([&]() {
        SerialPortEntry a;
        a.portName = present;
        a.manufacturer = "Vorn";
        SerialPortEntry gone;
        gone.portName = dir.path() + "/ttyGone";
        return QList<SerialPortEntry>{a, gone};
    });
    // Only the entry whose path exists is listed, after the real ports, and it carries no
    // QSerialPortInfo because no system port stands behind it.
    const auto ports = availableSerialPorts();
    ASSERT_EQ(ports.size(), real + 1);
    EXPECT_EQ(ports.last().portName, present);
    EXPECT_TRUE(ports.last().info.isNull());
    EXPECT_TRUE(SerialPortLink::portExists(present));
    EXPECT_FALSE(SerialPortLink::portExists(dir.path() + "/ttyGone"));
    // The match on the path is exact: an upper-cased copy of an existing path is not found.
    EXPECT_FALSE(SerialPortLink::portExists(present.toUpper()));
    QFile::remove(present);
    // The path is checked on each listing, so deleting the file drops the entry while the seam is
    // still set.
    EXPECT_EQ(availableSerialPorts().size(), real);
    setExtraSerialPortsForTesting({});
}

TEST(SerialPortSeam, EnvironmentPortsOnlyWithTheTestHooks)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/ttyA";
    const QString b = dir.path() + "/ttyB";
    for (const QString& path : {a, b}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Entries are separated by ';' and fields by '|': path, manufacturer and an optional "busy";
    // the relative path is not listed, so two of the three entries are expected.
    qputenv("TOLVEX_TEST_SERIAL_PORTS", (a + "|Vorn Printers;relative|x;" + b + "|Acme|busy").toUtf8());
    const int real = availableSerialPorts().size();
    const bool installed = installTestPortsFromEnvironment();
    const auto ports = availableSerialPorts();
#if TOLVEX_TEST_HOOKS
    ASSERT_TRUE(installed);
    ASSERT_EQ(ports.size(), real + 2);
    EXPECT_EQ(ports[real].portName, a);
    EXPECT_EQ(ports[real].manufacturer, "Vorn Printers");
    EXPECT_FALSE(ports[real].busy);
    EXPECT_EQ(ports[real + 1].portName, b);
    EXPECT_TRUE(ports[real + 1].busy);
#else
    // Without the hooks compiled in, the variable is ignored and nothing is added.
    EXPECT_FALSE(installed);
    EXPECT_EQ(ports.size(), real);
#endif
    setExtraSerialPortsForTesting({});
    qunsetenv("TOLVEX_TEST_SERIAL_PORTS");
}

TEST(SerialPortScan, EnumeratesAgainOnlyWhenTheDeviceNodesChange)
{
    QByteArray nodes = "ttyS0\n";
    int enumerations = 0;
    bool busy = false;
    QList<SerialPortEntry> system;
    SerialPortEntry uart;
    uart.portName = "ttyS0";
    system << uart;
    // The scan takes three functions: one giving the device signature, one enumerating the
    // system's ports and one telling whether a port is busy; the lambdas capture by reference, so
    // changing nodes, system or busy changes what the scan sees, and enumerations counts each full
    // enumeration.
    SerialPortScan scan([&] { return nodes; },
                        [&] {
                            ++enumerations;
                            return system;
                        },
                        [&](const SerialPortEntry&) { return busy; });
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_EQ(scan.ports().size(), 1);
    // Five passes on an unchanged signature enumerate once: the list is reused while the nodes
    // stay the same.
    EXPECT_EQ(enumerations, 1);

    // The busy flag of a known port is read on every pass.
    busy = true;
    ASSERT_EQ(scan.ports().size(), 1);
    EXPECT_TRUE(scan.ports().first().busy);
    EXPECT_EQ(enumerations, 1);

    // A printer plugged in brings its node: the next pass finds it.
    SerialPortEntry printer;
    printer.portName = "ttyACM0";
    printer.manufacturer = "Vorn";
    system << printer;
    nodes += "ttyACM0\n";
    const auto ports = scan.ports();
    // The added node line changes the signature, which costs exactly one more enumeration;
    // removing it below costs one more again.
    EXPECT_EQ(enumerations, 2);
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports.last().manufacturer, "Vorn");

    // Unplugged, it is gone at the next pass.
    system.removeLast();
    nodes = "ttyS0\n";
    EXPECT_EQ(scan.ports().size(), 1);
    EXPECT_EQ(enumerations, 3);
}

TEST(SerialPortScan, SignatureFollowsTheNodesAndTheDeviceDatabase)
{
    QTemporaryDir dev;
    QTemporaryDir udev;
    const auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(touch(dev.path() + "/ttyS0"));
    // Asked twice without a change, the signature must be identical, so a scan would not enumerate
    // again.
    const QByteArray before = SerialPortScan::deviceSignature(dev.path(), udev.path());
    EXPECT_EQ(SerialPortScan::deviceSignature(dev.path(), udev.path()), before);

    ASSERT_TRUE(touch(dev.path() + "/ttyACM0"));
    const QByteArray plugged = SerialPortScan::deviceSignature(dev.path(), udev.path());
    EXPECT_NE(plugged, before);

    // udev records the new device's maker a moment after its node appears. (The folder is
    // dated back first: times of files have a coarse clock.)
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    // Sets the udev folder's access and modification times to 1000 seconds after the epoch, so
    // that adding a file moves its modification time by far more than the clock's grain.
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(udev.path()).constData(), old, 0), 0);
    const QByteArray stamp = SerialPortScan::deviceSignature(dev.path(), udev.path());
    ASSERT_TRUE(touch(udev.path() + "/c166:0"));
    EXPECT_NE(SerialPortScan::deviceSignature(dev.path(), udev.path()), stamp);

    // Neither folder: an empty signature, and no failure.
    EXPECT_TRUE(SerialPortScan::deviceSignature(dev.path() + "/none", udev.path() + "/none").isEmpty());
}

TEST(SerialPortOpen, TheMessageNamesAnotherProgramOrTheMissingRight)
{
    // The third argument says whether the port is held by another program: true names that and
    // keeps the system's text in parentheses, false keeps the system's text and adds the Linux
    // group hint.
    EXPECT_EQ(portOpenFailureText("/dev/ttyACM0", "Permission error while locking the device", true),
              "Serial port /dev/ttyACM0 is in use by another program (Permission error while locking the device)");
    EXPECT_EQ(portOpenFailureText("/dev/ttyACM0", "Permission denied", false),
              "Serial port /dev/ttyACM0 does not open: Permission denied (on Linux the user needs the group dialout)");
}

// A second program cannot open a port the first holds; it says so, once, and does not
// blame the user's groups.
TEST(SerialPortOpen, APortHeldByAnotherLinkIsInUse)
{
    // A pseudo-terminal gives a real serial device without hardware: the master stays open in the
    // test, and its slave path from ptsname is listed through the seam so the links can open it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    setExtraSerialPortsForTesting([device]() {
        SerialPortEntry entry;
        entry.portName = device;
        return QList<SerialPortEntry>{entry};
    });
    SerialPortLink first(device, 115200, "N", 8, 1);
    ASSERT_TRUE(first.open(QSerialPortInfo(), device)) << first.errorString().toStdString();

    warnings.clear();
    // The handler is installed only around the second and third opens, so the first open is not
    // counted; the previous handler is put back before any assertion can return early.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    SerialPortLink second(device, 115200, "N", 8, 1);
    const bool opened = second.open(QSerialPortInfo(), device);
    SerialPortLink third(device, 115200, "N", 8, 1);
    third.open(QSerialPortInfo(), device);
    qInstallMessageHandler(previous);

    EXPECT_FALSE(opened);
    // Two failed opens of the same device must produce one warning, so a repeated failure on that
    // device is not reported again.
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.first().startsWith("Serial port " + device + " is in use by another program"))
        << warnings.first().toStdString();
    EXPECT_FALSE(warnings.first().contains("dialout"));
    first.close();
    setExtraSerialPortsForTesting({});
    ::close(master);
}
