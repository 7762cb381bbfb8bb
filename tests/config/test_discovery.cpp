// Device discovery: the chip tag and driver mode each port gets, the labels, the order of the
// result, a listing that fails part-way and the uDMX search.

#include <QtTest>

#include "config/DeviceDiscovery.h"
#include "config/OutputModes.h"
#include "support/FakeDevices.h"

// Runs scan_usb_dmx_devices against a fake port lister and a fake USB bus and compares the
// DetectedDevice entries it returns. A test fills in the lister's ports and sets what the UsbLog
// says of the USB side, then scans; the bus shares that log, so the test can both steer the bus
// and read back what was asked of it. Messages from the scan end up in lines, where a quiet run
// leaves nothing. The slots ending in _data supply rows to the slot of the same name, and init
// gives each row fresh fakes.
class TestDiscovery : public QObject {
    Q_OBJECT

    QStringList lines;
    // The prefix folds the error flag into the text, so a single comparison checks both the
    // wording and the severity.
    LogSink log = [this](const QString& message, bool is_error) { lines << (is_error ? "red: " : "green: ") + message; };
    FakePortLister ports;
    std::shared_ptr<UsbLog> usb;
    std::unique_ptr<FakeUsbBus> bus;

private slots:
    // QtTest calls this before each test function and again before each data row, so ports,
    // counters and messages of one row cannot reach the next.
    void init()
    {
        lines.clear();
        ports = FakePortLister();
        usb = std::make_shared<UsbLog>();
        // Built after usb is replaced: a bus made earlier would still hold the previous log, and
        // settings made through usb would not reach it.
        bus = std::make_unique<FakeUsbBus>(usb);
    }

    void classification_and_label_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("hwid");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("identity"); // the same interface under any port name
        const QString ftdi = "FTDI (Open DMX / Pro)", ch340 = "CH340 (Serial RS485)", cp210x = "CP210x (Serial RS485)";
        // With a serial number in the hardware id, the identity is that id unchanged and the port
        // name plays no part in it.
        QTest::newRow("FTDI vendor id") << "COM3" << "USB Serial Port (COM3)" << "FTDI" << "USB VID:PID=0403:6001 SER=A6008isP"
                                        << "[COM3] USB Serial Port (COM3) (" + ftdi + ")" << DRIVER_OPENDMX << "USB VID:PID=0403:6001 SER=A6008isP";
        // A hardware id of "n/a" identifies nothing, so the identity falls back to "PORT " and the
        // device name.
        QTest::newRow("FT232 in the description") << "/dev/ttyUSB0" << "FT232R USB UART" << "" << "n/a"
                                                  << "[/dev/ttyUSB0] FT232R USB UART (" + ftdi + ")" << DRIVER_OPENDMX << "PORT /dev/ttyUSB0";
        QTest::newRow("FTDI manufacturer only") << "COM4" << "USB Serial Device" << "ftdi" << "n/a"
                                                << "[COM4] USB Serial Device (" + ftdi + ")" << DRIVER_OPENDMX << "PORT COM4";
        // The digits 0403 count anywhere in the hardware id: the vendor here is 1234, yet
        // SER=X0403Y gives the FTDI tag.
        QTest::newRow("0403 inside a serial number") << "COM5" << "USB-RS485 Cable" << "" << "USB VID:PID=1234:5678 SER=X0403Y"
                                                     << "[COM5] USB-RS485 Cable (" + ftdi + ")" << DRIVER_OPENDMX << "USB VID:PID=1234:5678 SER=X0403Y";
        // The description does not name the chip and the id is in lower case; the identity keeps
        // that lower case as it came.
        QTest::newRow("CH340, lower-case hex") << "COM6" << "USB-SERIAL" << "wch.cn" << "usb vid:pid=1a86:7523"
                                               << "[COM6] USB-SERIAL (" + ch340 + ")" << DRIVER_SERIAL_GENERIC << "usb vid:pid=1a86:7523";
        // Signs of two chips at once: 0403 in the id is decided before CH340 in the description,
        // so the port gets the FTDI tag and its driver.
        QTest::newRow("CH340 with 0403") << "COM7" << "USB-SERIAL CH340" << "" << "USB VID:PID=0403:6001"
                                         << "[COM7] USB-SERIAL CH340 (" + ftdi + ")" << DRIVER_OPENDMX << "USB VID:PID=0403:6001";
        QTest::newRow("CP210x") << "/dev/ttyUSB1" << "CP2102 USB to UART Bridge Controller" << "Silicon Labs"
                                << "USB VID:PID=10C4:EA60 SER=0001"
                                << "[/dev/ttyUSB1] CP2102 USB to UART Bridge Controller (" + cp210x + ")" << DRIVER_SERIAL_GENERIC << "USB VID:PID=10C4:EA60 SER=0001";
        QTest::newRow("Enttec by its name") << "COM8" << "DMX USB PRO" << "ENTTEC" << "n/a"
                                            << "[COM8] DMX USB PRO (Enttec Pro / Compatible)" << DRIVER_ENTTEC_PRO << "PORT COM8";
        QTest::newRow("PRO inside Prolific") << "COM9" << "Prolific USB-to-Serial Comm Port" << "Prolific" << "USB VID:PID=067B:2303"
                                             << "[COM9] Prolific USB-to-Serial Comm Port (Enttec Pro / Compatible)" << DRIVER_ENTTEC_PRO << "USB VID:PID=067B:2303";
        // No chip sign at all: the tag is the plain "Serial COM", and the driver is still Open DMX
        // rather than none.
        QTest::newRow("built-in port") << "/dev/ttyS1" << "ttyS1" << "" << "n/a" << "[/dev/ttyS1] ttyS1 (Serial COM)" << DRIVER_OPENDMX << "PORT /dev/ttyS1";
        QTest::newRow("no description, FTDI maker") << "COM10" << "" << "FTDI" << "n/a"
                                                    << "[COM10] Unknown Serial Port (" + ftdi + ")" << DRIVER_OPENDMX << "PORT COM10";
        // Control characters are dropped, not replaced by spaces: tab, line feed and escape
        // vanish, while the printable "[31m" after the escape stays.
        QTest::newRow("a description with a tab and a line break") << "COM12" << "USB\tSerial\n\x1b[31m" << "" << "n/a"
                                                                   << "[COM12] USBSerial[31m (Serial COM)" << DRIVER_OPENDMX << "PORT COM12";
        QTest::newRow("no description, no sign") << "COM11" << "" << "" << "n/a"
                                                 << "[COM11] Unknown Serial Port (Serial COM)" << DRIVER_OPENDMX << "PORT COM11";
    }
    void classification_and_label()
    {
        QFETCH(QString, device);
        QFETCH(QString, description);
        QFETCH(QString, manufacturer);
        QFETCH(QString, hwid);
        QFETCH(QString, label);
        QFETCH(QString, driver);
        QFETCH(QString, identity);
        // Only four fields are given, so the place where the adapter is plugged in stays at its
        // default; the identity test below sets it as a fifth.
        ports.ports = {{device, description, manufacturer, hwid}};
        // The null bus leaves out the uDMX search, so the one port is all that can be found.
        const auto found = scan_usb_dmx_devices(&ports, nullptr, log);
        // QCOMPARE returns from the slot when it fails, so found[0] is not read from an empty
        // result.
        QCOMPARE(int(found.size()), 1);
        QCOMPARE(found[0], (DetectedDevice{label, DeviceKind::Serial, device, driver_mode_of_text(driver)->id, identity}));
    }

    // Without a serial number, an adapter is known by where it is plugged in.
    void identity_by_place_without_a_serial_number()
    {
        // Only the first id lacks a SER part, so only that one gets " AT " and its place, 1-1.2,
        // appended; the second ignores its 1-1.3.
        ports.ports = {{"/dev/ttyUSB3", "USB-SERIAL CH340", "", "USB VID:PID=1A86:7523", "1-1.2"},
                       {"/dev/ttyUSB4", "FT232R USB UART", "", "USB VID:PID=0403:6001 SER=A6008isP", "1-1.3"}};
        const auto found = scan_usb_dmx_devices(&ports, nullptr, log);
        QCOMPARE(found[0].identity, QString("USB VID:PID=1A86:7523 AT 1-1.2"));
        QCOMPARE(found[1].identity, QString("USB VID:PID=0403:6001 SER=A6008isP")); // a serial number says it all
    }

    void serial_ports_in_order_then_one_udmx_data()
    {
        QTest::addColumn<int>("udmx_attached");
        QTest::newRow("one uDMX") << 1;
        QTest::newRow("two uDMX") << 2;
    }
    void serial_ports_in_order_then_one_udmx()
    {
        QFETCH(int, udmx_attached);
        usb->attached = udmx_attached;
        // COM4 is listed before COM3 on purpose: the result must keep the lister's order, which a
        // sort by name would reverse.
        ports.ports = {{"COM4", "B", "", "n/a"}, {"COM3", "A", "", "n/a"}};
        const auto found = scan_usb_dmx_devices(&ports, bus.get(), log);
        // Two ports and one uDMX entry, also in the row with two attached.
        QCOMPARE(int(found.size()), 3);
        QCOMPARE(found[0].port, QString("COM4"));
        QCOMPARE(found[1].port, QString("COM3"));
        QCOMPARE(found[2], (DetectedDevice{"[USB] Anyma uDMX Controller (Native USB)", DeviceKind::Udmx, "uDMX", DriverModeId::Udmx, UDMX_IDENTITY}));
        QVERIFY(usb->transfers.empty() && usb->configures == 0); // nothing opened
        QVERIFY(lines.isEmpty());
    }

    void listing_that_fails_after_two_ports()
    {
        usb->attached = 1;
        ports.ports = {{"COM1", "", "", "n/a"}, {"COM2", "", "", "n/a"}, {"COM3", "", "", "n/a"}};
        // The lister fails after COM1 and COM2, so COM3 is not reported; the three results
        // expected below are those two ports and the uDMX.
        ports.fail_after = 2;
        const auto found = scan_usb_dmx_devices(&ports, bus.get(), log);
        QCOMPARE(int(found.size()), 3);
        QCOMPARE(found[1].port, QString("COM2"));
        // The failed listing does not end the scan: the USB search still runs and its device
        // follows the ports already gathered.
        QVERIFY(found[2].type == DeviceKind::Udmx);
        QCOMPARE(lines, QStringList{"red: Error scanning COM ports: Access is denied"});
    }

    void missing_facilities_and_usb_failures_are_silent_data()
    {
        QTest::addColumn<bool>("with_ports");
        QTest::addColumn<bool>("usb_available");
        QTest::addColumn<QString>("backend_error");
        QTest::addColumn<int>("finds");
        QTest::newRow("neither facility") << false << false << "" << 0;
        QTest::newRow("no USB layer") << true << false << "" << 0;
        QTest::newRow("libusb cannot start") << true << true << "Other error" << 1;
    }
    void missing_facilities_and_usb_failures_are_silent()
    {
        QFETCH(bool, with_ports);
        QFETCH(bool, usb_available);
        QFETCH(QString, backend_error);
        QFETCH(int, finds);
        // A uDMX is attached in every row, so its absence from the result comes from the missing
        // layer or the backend error, not from an empty bus.
        usb->attached = 1;
        usb->available = usb_available;
        // An empty column means no error, and the field keeps the default of the fresh log.
        if (!backend_error.isEmpty())
            usb->backend_error = backend_error;
        ports.ports = {{"COM3", "", "", "n/a"}};
        const auto found = scan_usb_dmx_devices(with_ports ? &ports : nullptr, bus.get(), log);
        QCOMPARE(int(found.size()), with_ports ? 1 : 0);
        // An unavailable USB layer is not searched at all, though the bus pointer is valid (0
        // finds); a backend that fails to start is asked once and not retried.
        QCOMPARE(usb->finds, finds);
        QVERIFY(lines.isEmpty());
    }

};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "test_discovery.moc"
