// The real platform that the program starts on: every seam the build can serve is wired, the port
// listing goes through the filter that leaves out the system console, and the machine's own
// network seams (host name, interface table, resolver) read the system.

#include <QtTest>

#include "app/RealPlatform.h"
#include "platform/ConsolePortFilter.h"
#include "platform/HostInfo.h"
#include "platform/HostResolver.h"
#include "platform/NetworkInterfaces.h"

#include <algorithm>
#include <optional>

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

    void reads_the_machines_network()
    {
        const Platform platform = real_platform();
        QVERIFY(!platform.host_info->host_name().isEmpty());
        const std::vector<Ipv4Interface> table = platform.interfaces->ipv4_interfaces();
        const auto loopback = std::find_if(table.begin(), table.end(), [](const Ipv4Interface& card) { return card.address == 0x7F000001; });
        QVERIFY(loopback != table.end());
        QVERIFY(loopback->loopback && loopback->up && loopback->index > 0);
        QCOMPARE(loopback->netmask, 0xFF000000u);
        QVERIFY(!platform.interfaces->link_speed(*loopback)); // the loopback has no link to say a speed of
    }

    // Answers come later, from the event loop; a lookup given up is never answered.
    void resolves_on_the_event_loop()
    {
        const Platform platform = real_platform();
        std::optional<HostLookupResult> answer;
        auto lookup = platform.resolver->lookup("localhost", [&](const HostLookupResult& result) { answer = result; });
        QVERIFY(!answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(answer->ipv4, std::optional<std::uint32_t>(0x7F000001));

        // The given-up answer's function holds `held`: once nothing holds it any more, the lookup's
        // thread has ended and whatever it posted has been dropped, so it can no longer be called.
        bool called = false;
        auto held = std::make_shared<int>();
        const std::weak_ptr<int> holders = held;
        auto given_up = platform.resolver->lookup("localhost", [&called, held = std::move(held)](const HostLookupResult&) { called = true; });
        given_up.reset();
        std::optional<HostLookupResult> later;
        auto next = platform.resolver->lookup("127.0.0.2", [&](const HostLookupResult& result) { later = result; });
        QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(holders.expired(), 10000);
        QVERIFY(!called);
        QCOMPARE(later->ipv4, std::optional<std::uint32_t>(0x7F000002));
    }
};

QTEST_MAIN(TestRealPlatform)
#include "test_real_platform.moc"
