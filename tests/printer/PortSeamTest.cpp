#include "SerialPortLink.h"
#include "serialports.h"

#include <tolvex_config.h>

#include <QFile>
#include <QTemporaryDir>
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
