#include "SerialPortLink.h"
#include "SerialPortScan.h"
#include "serialports.h"

#include <tolvex_config.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

TEST(SerialPortSeam, TestEntriesFollowTheRealPortsWhileTheirPathsExist)
{
    QTemporaryDir dir;
    const QString present = dir.path() + "/ttyA";
    QFile file(present);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const int real = availableSerialPorts().size();
    setExtraSerialPortsForTesting([&]() {
        SerialPortEntry a;
        a.portName = present;
        a.manufacturer = "Vorn";
        SerialPortEntry gone;
        gone.portName = dir.path() + "/ttyGone";
        return QList<SerialPortEntry>{a, gone};
    });
    const auto ports = availableSerialPorts();
    ASSERT_EQ(ports.size(), real + 1);
    EXPECT_EQ(ports.last().portName, present);
    EXPECT_TRUE(ports.last().info.isNull());
    EXPECT_TRUE(SerialPortLink::portExists(present));
    EXPECT_FALSE(SerialPortLink::portExists(dir.path() + "/ttyGone"));
    EXPECT_FALSE(SerialPortLink::portExists(present.toUpper()));
    QFile::remove(present);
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
    SerialPortScan scan([&] { return nodes; },
                        [&] {
                            ++enumerations;
                            return system;
                        },
                        [&](const SerialPortEntry&) { return busy; });
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_EQ(scan.ports().size(), 1);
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
    const QByteArray before = SerialPortScan::deviceSignature(dev.path(), udev.path());
    EXPECT_EQ(SerialPortScan::deviceSignature(dev.path(), udev.path()), before);

    ASSERT_TRUE(touch(dev.path() + "/ttyACM0"));
    const QByteArray plugged = SerialPortScan::deviceSignature(dev.path(), udev.path());
    EXPECT_NE(plugged, before);

    // udev records the new device's maker a moment after its node appears. (The folder is
    // dated back first: times of files have a coarse clock.)
    const timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(udev.path()).constData(), old, 0), 0);
    const QByteArray stamp = SerialPortScan::deviceSignature(dev.path(), udev.path());
    ASSERT_TRUE(touch(udev.path() + "/c166:0"));
    EXPECT_NE(SerialPortScan::deviceSignature(dev.path(), udev.path()), stamp);

    // Neither folder: an empty signature, and no failure.
    EXPECT_TRUE(SerialPortScan::deviceSignature(dev.path() + "/none", udev.path() + "/none").isEmpty());
}
