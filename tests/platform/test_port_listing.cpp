// The port listing as the machine gives it: the system console left out, and the hardware id text
// that discovery reads the chip from.

#include <QTemporaryDir>
#include <QtTest>

#include "platform/ConsolePortFilter.h"
#include "support/FakeDevices.h"
#ifdef TESTER_DMX_HAS_SERIAL
#include "platform/QtPortLister.h"
#endif

namespace {

// Ports arrive one at a time through the callback. If the listing throws, the names gathered here
// are lost, so the failure check below collects them with a callback of its own.
QStringList devices_of(PortLister& lister)
{
    QStringList devices;
    lister.list_ports([&](const SerialPortInfo& port) { devices << port.device; });
    return devices;
}

} // namespace

// The filter is run over a fake lister and a console list written to a temporary directory, so the
// result doesn't depend on the machine's own ports. The hardware id and location tests call plain
// functions with fixed input.
class TestPortListing : public QObject {
    Q_OBJECT

private slots:
    void system_console_ports_are_left_out_data()
    {
        QTest::addColumn<QByteArray>("active"); // what the console list holds; empty: no such file
        QTest::addColumn<QStringList>("listed");
        // The list holds bare names, the ports full paths: ttyS0 takes out /dev/ttyS0, while tty0
        // matches none of the ports and must not take out others by resemblance.
        QTest::newRow("server console on ttyS0") << QByteArray("tty0 ttyS0\n")
                                                 << QStringList{"/dev/ttyUSB0", "/dev/ttyS1"};
        // The console here is none of the three ports, so all stay, ttyS0 included: it is left out
        // for being a console, not for its name.
        QTest::newRow("single-board computer") << QByteArray("ttyAMA0\n")
                                               << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1"};
        QTest::newRow("no console list") << QByteArray() << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1"};
    }
    void system_console_ports_are_left_out()
    {
        QFETCH(QByteArray, active);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        const QString path = dir.filePath("active");
        if (!active.isEmpty()) {
            // The file object ends with this block, which flushes and closes it before the filter
            // can read the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(active);
        }
        auto inner = std::make_shared<FakePortLister>();
        inner->ports = {{"/dev/ttyS0", "ttyS0", "", "n/a"}, {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "n/a"},
                        {"/dev/ttyS1", "ttyS1", "", "n/a"}};
        ConsolePortFilter filter(inner, path);
        QCOMPARE(devices_of(filter), listed);
        inner->fail_after = 2; // a failure still reaches the scan, after what was handed over
        QStringList before_failure;
        QVERIFY_THROWS_EXCEPTION(DMXError, filter.list_ports([&](const SerialPortInfo& port) { before_failure << port.device; }));
        // The inner lister hands over ttyS0 and ttyUSB0 and then fails. With ttyS0 filtered out
        // one name has arrived, otherwise two, in the order of the full listing.
        QCOMPARE(before_failure, listed.mid(0, listed.contains("/dev/ttyS0") ? 2 : 1));
    }

#ifdef TESTER_DMX_HAS_SERIAL
    void hardware_id_form_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("hwid");
        QTest::newRow("FTDI with serial") << true << 0x0403 << 0x6001 << "A6008isP" << "USB VID:PID=0403:6001 SER=A6008isP";
        // Ids are four upper-case hex digits, zero-padded as in 0403 above, and the SER part is
        // left out altogether when there is no serial number.
        QTest::newRow("CH340 without serial") << true << 0x1a86 << 0x7523 << "" << "USB VID:PID=1A86:7523";
        QTest::newRow("built-in port") << false << 0 << 0 << "" << "n/a";
    }
    void hardware_id_form()
    {
        QFETCH(bool, usb);
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, serial);
        QFETCH(QString, hwid);
        QCOMPARE(serial_hardware_id(usb, quint16(vendor), quint16(product), serial), hwid);
    }

    // Where a USB adapter is plugged in, read off its tty's device path.
    void usb_location_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("location");
        // The answer is the innermost USB device, 1-1.2, not the hub 1-1 above it. The PCI parts
        // of the path hold colons and dots too and must not be taken for it.
        QTest::newRow("behind a hub") << "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/ttyUSB0/tty/ttyUSB0" << "1-1.2";
        QTest::newRow("CDC ACM") << "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-4/3-4:1.0/tty/ttyACM0" << "3-4";
        // The part after the colon names the interface and is dropped, so all ports of one adapter
        // share one location.
        QTest::newRow("second interface") << "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/ttyUSB1" << "1-2";
        QTest::newRow("built-in port") << "/sys/devices/pnp0/00:04/tty/ttyS0" << "";
        QTest::newRow("no path") << "" << "";
    }
    void usb_location()
    {
        QFETCH(QString, path);
        QFETCH(QString, location);
        QCOMPARE(usb_location_of_sysfs_path(path), location);
    }
#endif
};

QTEST_GUILESS_MAIN(TestPortListing)
#include "test_port_listing.moc"
