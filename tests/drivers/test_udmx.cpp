// The uDMX driver against a USB bus fake: the one control transfer per frame, the lookup and its
// failures, a refused configuration, transfer errors, closing; and the real bus of this machine.

#include <QtTest>

#include "drivers/UDMXDriver.h"
#include "support/FakeDevices.h"
#ifdef TESTER_DMX_HAS_USB
#include "platform/LibUsbBus.h"
#endif

namespace {

// Falls from 255 to 0 and then again, since the cast keeps the low eight bits: channel index 255
// gives 0, index 256 gives -1, stored as 255. Neighbouring levels always differ, so data shifted
// by one byte would show.
std::array<std::uint8_t, CHANNELS> ramp()
{
    std::array<std::uint8_t, CHANNELS> levels{};
    for (int i = 0; i < CHANNELS; ++i)
        levels[i] = static_cast<std::uint8_t>(255 - i);
    return levels;
}

// Turns a failure into text that QCOMPARE can show. A call that doesn't throw gives a text no
// expected message equals, so a missing error fails the test too; exceptions of other types pass
// through.
QString failure_of(const std::function<void()>& call)
{
    try {
        call();
    } catch (const DMXError& error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// The driver under test talks to a fake bus, and both the test and the fake hold the UsbLog: the
// test sets what is attached or failing and reads back how many lookups, configurations, transfers
// and closes took place. Most of the rules here are about when the driver keeps its device and
// when it looks for it again.
class TestUDMX : public QObject {
    Q_OBJECT

    std::shared_ptr<UsbLog> usb;
    std::shared_ptr<FakeUsbBus> bus;

private slots:
    void init()
    {
        usb = std::make_shared<UsbLog>();
        // One device is attached by default, so a test that says nothing about it has a working
        // lookup.
        usb->attached = 1;
        bus = std::make_shared<FakeUsbBus>(usb);
    }

    void one_control_transfer_per_frame()
    {
        UDMXDriver driver(bus);
        const auto levels = ramp();
        driver.send(levels); // never opened: looks the device up first
        driver.send(levels);
        QCOMPARE(usb->finds, 1);
        QCOMPARE(usb->configures, 1);
        QCOMPARE(int(usb->transfers.size()), 2);
        const UsbTransfer& frame = usb->transfers.back();
        // In USB terms 0x40 is a vendor request, from host to device, addressed to the device
        // itself.
        QCOMPARE(int(frame.request_type), 0x40);
        QCOMPARE(int(frame.request), 2);
        QCOMPARE(int(frame.value), 512);
        QCOMPARE(int(frame.index), 0);
        QCOMPARE(frame.timeout_ms, 1000u);
        // With both end iterators given, std::equal compares lengths as well, so a short or
        // overlong transfer fails.
        QVERIFY(std::equal(levels.begin(), levels.end(), frame.data.begin(), frame.data.end()));
    }

    void lookup_failures_data()
    {
        QTest::addColumn<int>("attached");
        QTest::addColumn<QString>("backend_error");
        QTest::addColumn<QString>("lookup_error");
        QTest::addColumn<QString>("message");
        QTest::newRow("none attached") << 0 << "" << "" << "uDMX device (0x16c0:0x05dc) not detected";
        // The device counts as attached in both error rows, so the message can't come from a
        // lookup that merely found nothing.
        QTest::newRow("no back end") << 1 << "Other error" << "" << "USB Backend missing (libusb): Other error";
        QTest::newRow("bus unreadable") << 1 << "" << "Insufficient memory" << "USB error: Insufficient memory";
    }
    void lookup_failures()
    {
        QFETCH(int, attached);
        QFETCH(QString, backend_error);
        QFETCH(QString, lookup_error);
        QFETCH(QString, message);
        usb->attached = attached;
        // An empty column stands for no error of that kind, and the log's field is left unset.
        if (!backend_error.isEmpty())
            usb->backend_error = backend_error;
        if (!lookup_error.isEmpty())
            usb->lookup_error = lookup_error;
        UDMXDriver driver(bus);
        QCOMPARE(failure_of([&] { driver.open(); }), message);
        QVERIFY(!driver.is_open());
        QCOMPARE(failure_of([&] { driver.send(ramp()); }), message); // every frame looks again
        // One lookup for the open and one for the send: a failed lookup isn't remembered, which is
        // what lets a device plugged in later work without a new driver.
        QCOMPARE(usb->finds, 2);
        QVERIFY(usb->transfers.empty());

        usb->attached = 1; // plugged in (or the bus works again): the next frame goes out
        usb->backend_error.reset();
        usb->lookup_error.reset();
        driver.send(ramp());
        QCOMPARE(int(usb->transfers.size()), 1);
    }

    void refused_configuration_is_passed_over()
    {
        // The refusal stays inside the driver: open succeeds and frames go out as usual.
        usb->configure_error = "Resource busy";
        UDMXDriver driver(bus);
        driver.open();
        QVERIFY(driver.is_open());
        driver.send(ramp());
        QCOMPARE(int(usb->transfers.size()), 1);
    }

    void transfer_errors_rise_and_the_device_stays_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("access denied") << "Access denied (insufficient permissions)";
        QTest::newRow("time-out") << "Operation timed out";
        QTest::newRow("stall") << "Pipe error";
        QTest::newRow("unplugged") << "No such device (it may have been disconnected)";
    }
    void transfer_errors_rise_and_the_device_stays()
    {
        QFETCH(QString, message);
        UDMXDriver driver(bus);
        driver.open();
        // Set only after the open, so that the lookup succeeds and the error belongs to the
        // transfer alone.
        usb->transfer_error = message;
        QCOMPARE(failure_of([&] { driver.send(ramp()); }), message);
        QCOMPARE(failure_of([&] { driver.send(ramp()); }), message);
        QVERIFY(driver.is_open());
        // Unlike a failed lookup, a failed transfer keeps the device. It takes a close to make the
        // next send look it up again.
        QCOMPARE(usb->finds, 1); // the device is not looked up again
    }

    void close_forgets_the_device()
    {
        UDMXDriver driver(bus);
        driver.close(); // before open
        driver.send(ramp());
        driver.close();
        driver.close(); // twice
        // Three closes, but only the second had a device to release.
        QCOMPARE(usb->closes, 1);
        QVERIFY(!driver.is_open());
        QCOMPARE(int(usb->transfers.size()), 1); // nothing sent at close
        driver.send(ramp());
        QCOMPARE(usb->finds, 2);
    }

    void without_usb_the_bus_is_never_touched_data()
    {
        QTest::addColumn<bool>("no_bus");
        QTest::newRow("no USB layer in the build") << true;
        QTest::newRow("USB layer not available") << false;
    }
    void without_usb_the_bus_is_never_touched()
    {
        QFETCH(bool, no_bus);
        usb->available = false;
        // The two rows reach the same message by different ways: a null bus, and a bus that is
        // there but reports itself unavailable. The lookup count below tells something only for
        // the second, as the null row has no link to this log.
        UDMXDriver driver(no_bus ? nullptr : bus);
        const QString message = QString::fromLatin1(USB_NOT_AVAILABLE);
        QCOMPARE(failure_of([&] { driver.open(); }), message);
        QCOMPARE(failure_of([&] { driver.send(ramp()); }), message);
        QCOMPARE(usb->finds, 0);
    }

#ifdef TESTER_DMX_HAS_USB
    void real_bus_starts_and_finds_no_udmx()
    {
        auto real = make_libusb_bus();
        QVERIFY(real->available());
        std::unique_ptr<UsbDevice> found;
        try {
            found = real->find_first(UDMX_VENDOR_ID, UDMX_PRODUCT_ID);
        } catch (const UsbBackendError& error) {
            // A machine where libusb can't start, such as a restricted build environment, skips
            // the test instead of failing it.
            QSKIP(qPrintable("libusb cannot start here: " + error.message()));
        }
        // Finding nothing is a null pointer, not an exception; the driver turns it into its own
        // message below. The test therefore needs a machine with no uDMX plugged in.
        QVERIFY(!found);
        UDMXDriver driver(real);
        QCOMPARE(failure_of([&] { driver.send(ramp()); }), QString::fromLatin1(UDMX_NOT_DETECTED));
    }
#endif
};

QTEST_GUILESS_MAIN(TestUDMX)
#include "test_udmx.moc"
