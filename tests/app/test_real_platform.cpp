// The real platform that the program starts on: every seam the build can serve is wired, and the
// port listing goes through the filter that leaves out the system console.

#include <QtTest>

#include "app/RealPlatform.h"
#include "platform/ConsolePortFilter.h"

class TestRealPlatform : public QObject {
    Q_OBJECT

private slots:
    void wires_what_the_build_has()
    {
        const Platform platform = real_platform();
        QVERIFY(platform.open_datagram_socket && platform.host_info && platform.links && platform.ui_dispatcher);
        QCOMPARE(platform.has_serial(), HAS_SERIAL);
        QCOMPARE(platform.has_usb(), HAS_USB);
        if (HAS_SERIAL) {
            QVERIFY(dynamic_cast<ConsolePortFilter*>(platform.port_lister.get()));
            QVERIFY_THROWS_NO_EXCEPTION(platform.port_lister->list_ports([](const SerialPortInfo&) {}));
        }
    }
};

QTEST_MAIN(TestRealPlatform)
#include "test_real_platform.moc"
