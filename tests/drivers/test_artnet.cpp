// ArtDmx bytes, and the Art-Net driver's socket life: lazy open, live universe change, empty and
// bad targets, close.

#include <QtTest>
#include <limits>

#include "drivers/ArtNetDriver.h"
#include "drivers/ArtNetPacket.h"
#include "platform/UdpSocket.h"
#include "support/FakeSockets.h"
#include "support/UdpReceiver.h"

namespace {

std::array<std::uint8_t, CHANNELS> ramp()
{
    std::array<std::uint8_t, CHANNELS> levels{};
    for (int i = 0; i < CHANNELS; ++i)
        levels[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return levels;
}

QByteArray bytes_of(const std::vector<std::uint8_t>& data)
{
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

} // namespace

class TestArtNet : public QObject {
    Q_OBJECT

private slots:
    void worked_example_for_universe_1()
    {
        const auto levels = ramp();
        const auto packet = encode_artdmx(1, levels);
        QCOMPARE(packet.size(), std::size_t(530));
        const QByteArray header = QByteArray::fromHex("417274 2D4E6574 00 0050 000E 00 00 00 00 0200");
        QCOMPARE(bytes_of(packet).left(18), header);
        QVERIFY(std::equal(levels.begin(), levels.end(), packet.begin() + 18));
    }

    void port_address_data()
    {
        QTest::addColumn<int>("universe");
        QTest::addColumn<int>("sub_uni");
        QTest::addColumn<int>("net");
        QTest::newRow("1") << 1 << 0x00 << 0x00;
        QTest::newRow("2") << 2 << 0x01 << 0x00;
        QTest::newRow("10") << 10 << 0x09 << 0x00;
        QTest::newRow("256") << 256 << 0xFF << 0x00;
        QTest::newRow("0") << 0 << 0x00 << 0x00;
        QTest::newRow("-1") << -1 << 0x00 << 0x00;
        QTest::newRow("257") << 257 << 0x00 << 0x01;
        QTest::newRow("300") << 300 << 0x2B << 0x01;
        QTest::newRow("highest int") << std::numeric_limits<int>::max() << 0xFE << 0xFF;
        QTest::newRow("lowest int") << std::numeric_limits<int>::min() << 0x00 << 0x00;
    }
    void port_address()
    {
        QFETCH(int, universe);
        QFETCH(int, sub_uni);
        QFETCH(int, net);
        const auto packet = encode_artdmx(universe, ramp());
        QCOMPARE(int(packet[14]), sub_uni);
        QCOMPARE(int(packet[15]), net);
    }

    void length_is_high_byte_first()
    {
        const std::array<std::uint8_t, 300> levels{};
        const auto packet = encode_artdmx(1, levels);
        QCOMPARE(packet.size(), std::size_t(318));
        QCOMPARE(int(packet[16]), 0x01);
        QCOMPARE(int(packet[17]), 0x2C);
    }

    void sends_one_datagram_to_port_6454_on_loopback()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        ArtNetDriver driver(open_udp_socket, "127.0.0.1", 1);
        const auto levels = ramp();
        driver.send(levels); // never opened: opens first
        QVERIFY(driver.is_open());
        const ReceivedDatagram received = receiver.next();
        QCOMPARE(received.bytes, bytes_of(encode_artdmx(1, levels)));
        QCOMPARE(received.bytes.size(), 530);
        QVERIFY(receiver.silent_for(100));
    }

    void universe_change_reaches_the_next_frame_on_the_same_socket()
    {
        UdpReceiver receiver;
        auto sockets = std::make_shared<int>(0);
        ArtNetDriver driver(counting_factory(open_udp_socket, sockets), "127.0.0.1", 1);
        driver.open();
        const auto levels = ramp();
        driver.send(levels);
        const ReceivedDatagram first = receiver.next();
        QCOMPARE(int(first.bytes.at(14)), 0);

        driver.universe = 2;
        driver.send(levels);
        const ReceivedDatagram second = receiver.next();
        QCOMPARE(int(second.bytes.at(14)), 1);
        QCOMPARE(second.sender_port, first.sender_port);
        QCOMPARE(*sockets, 1);
    }

    void open_allows_broadcast()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), "127.0.0.1", 1);
        driver.open();
        QVERIFY(log->broadcast);
        driver.open(); // a second open closes the first socket
        QCOMPARE(log->created, 2);
        QCOMPARE(log->closed, 1);
    }

    void empty_address_sends_nothing()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), "", 1);
        driver.send(ramp());
        driver.send(ramp());
        QCOMPARE(log->created, 1);
        QVERIFY(driver.is_open());
        QVERIFY(log->hosts.empty());
    }

    void send_error_keeps_the_socket_and_the_next_frame_tries_again()
    {
        auto log = std::make_shared<SocketLog>();
        log->send_error = "Network is unreachable";
        ArtNetDriver driver(fake_socket_factory(log), "127.0.0.1", 1);
        try {
            driver.send(ramp());
            QFAIL("send did not raise");
        } catch (const DMXError& error) {
            QCOMPARE(error.message(), QString("Network is unreachable"));
        }
        QVERIFY(driver.is_open());
        log->send_error.reset();
        driver.send(ramp());
        QCOMPARE(log->created, 1);
        QCOMPARE(int(log->hosts.size()), 2);
        QCOMPARE(int(log->datagrams.size()), 1);
    }

    void unresolvable_address_raises_the_system_message_at_every_frame()
    {
        ArtNetDriver driver(open_udp_socket, "no-such-host.invalid", 1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                driver.send(ramp());
                QFAIL("send did not raise");
            } catch (const DMXError& error) {
                QVERIFY2(!error.message().isEmpty(), "the error carries no text");
            }
            QVERIFY(driver.is_open());
        }
    }

    void socket_that_cannot_be_created()
    {
        auto log = std::make_shared<SocketLog>();
        log->create_error = "Address family not supported by protocol";
        ArtNetDriver driver(fake_socket_factory(log), "127.0.0.1", 1);
        QVERIFY_THROWS_EXCEPTION(DMXError, driver.open());
        QVERIFY(!driver.is_open());
        QVERIFY_THROWS_EXCEPTION(DMXError, driver.send(ramp()));
        QVERIFY(log->hosts.empty());

        log->create_error.reset();
        driver.send(ramp());
        QCOMPARE(int(log->datagrams.size()), 1);
    }

    void close_never_fails_and_send_reopens()
    {
        UdpReceiver receiver;
        auto sockets = std::make_shared<int>(0);
        ArtNetDriver driver(counting_factory(open_udp_socket, sockets), "127.0.0.1", 1);
        driver.close(); // before any open
        driver.send(ramp());
        QVERIFY(!receiver.next().bytes.isEmpty());
        driver.close();
        driver.close();
        QVERIFY(!driver.is_open());
        driver.send(ramp());
        QVERIFY(!receiver.next().bytes.isEmpty());
        QCOMPARE(*sockets, 2);
    }

    void any_address_text_fails_at_send_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("blank") << " ";
        QTest::newRow("garbage") << "#?%&!";
        QTest::newRow("bad dotted") << "999.1.1.1";
        QTest::newRow("embedded nul") << QString("127.0.0.1") + QChar(0) + "x";
        QTest::newRow("very long") << QString(10000, 'a');
        QTest::newRow("non-ascii") << QString::fromUtf8("\xc3\xb1\xc3\xb1.\xe2\x82\xac");
    }
    void any_address_text_fails_at_send()
    {
        QFETCH(QString, address);
        ArtNetDriver driver(open_udp_socket, address, 1);
        try {
            driver.send(ramp());
            QFAIL("send did not raise");
        } catch (const DMXError& error) {
            QVERIFY(!error.message().isEmpty());
        }
        QVERIFY(driver.is_open());
    }
};

QTEST_GUILESS_MAIN(TestArtNet)
#include "test_artnet.moc"
