// sACN (E1.31) bytes and the sACN driver's life: literal packets, the multicast group of a
// universe, sequence numbers per universe, the interface and the receiver it sends to, the three
// Stream_Terminated packets on leaving a universe and nothing after close, and one real unicast
// frame on loopback.

#include <QUuid>
#include <QtTest>

#include "drivers/SacnDriver.h"
#include "protocol/SacnPacket.h"
#include "protocol/SacnDiscovery.h"
#include "platform/SourceIdentity.h"
#include "platform/UdpSocket.h"
#include "support/FakeSockets.h"
#include "support/Ramp.h"
#include "support/UdpReceiver.h"
#include "support/FakeClock.h"
#include "support/Bytes.h"

namespace {

// The identifier bytes 00 to 0f set here are the last 16 bytes of ROOT_LAYER, and the name is the
// one in STAGE_NAME. Change either here and those constants must change too, or the literal
// comparisons fail.
SacnSource stage_source()
{
    SacnSource source;
    for (int i = 0; i < 16; ++i)
        source.cid[std::size_t(i)] = static_cast<std::uint8_t>(i);
    source.name = QStringLiteral("ZELQO DMX Tester (stage)");
    return source;
}

// Bytes 0 to 37 of a packet, the last 16 being the source identifier. In 726e the high digit 7 is
// the flags and 0x26e = 622 is the length counted from that field: 638 bytes in all less the 16
// before it.
const QByteArray ROOT_LAYER = QByteArray::fromHex("0010 0000 4153432d45312e3137000000 726e 00000004"
                                                  "000102030405060708090a0b0c0d0e0f");
// Bytes 38 to 43. The length 0x258 = 600 counts from here to the end of the packet: 638 - 38.
const QByteArray FRAMING_VECTOR = QByteArray::fromHex("7258 00000002");
// Bytes 44 to 107: the name padded with NULs to the full 64, so leftover bytes in the field would
// show up as a difference.
const QByteArray STAGE_NAME = QByteArray("ZELQO DMX Tester (stage)").leftJustified(64, '\0');
// Bytes 115 to 125. The length 0x20b = 523 is 638 - 115, and the count 0x0201 = 513 is the start
// code plus 512 levels. The last 00 is that start code, so the levels begin at byte 126.
const QByteArray DMP_LAYER = QByteArray::fromHex("720b 02 a1 0000 0001 0201 00");

// This and the two readers below index the raw packet without checking its size, so they suit full
// data packets, not an arbitrary datagram.
int sequence_of(const std::vector<std::uint8_t>& packet) { return packet[111]; }
int options_of(const std::vector<std::uint8_t>& packet) { return packet[112]; }
// The universe is sent high byte first: f9 ff reads as 0xf9 << 8 | 0xff = 63999.
int universe_of(const std::vector<std::uint8_t>& packet) { return packet[113] << 8 | packet[114]; }

} // namespace

// Most tests drive a SacnDriver whose sockets write to a SocketLog instead of the network. The log
// keeps datagrams, hosts and ports in step, so one index describes one packet, and the tests read
// sequence, options and universe back out of the raw bytes.
class TestSacn : public QObject {
    Q_OBJECT

    std::shared_ptr<SocketLog> sockets;

    // The empty destination names neither a receiver nor an interface, so packets go to the
    // universe's multicast group. The driver's socket factory holds the current log, so a driver
    // must be made after init() has replaced it.
    std::unique_ptr<SacnDriver> multicast_driver(int universe)
    {
        return std::make_unique<SacnDriver>(fake_socket_factory(sockets), stage_source(), SacnDestination{}, universe);
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so packet counts
    // and indices start from zero every time.
    void init() { sockets = std::make_shared<SocketLog>(); }

    void worked_example_for_universe_1()
    {
        // The packet object is built once with source and priority; universe, sequence and options
        // are given per encode.
        SacnPacket packet(stage_source(), 100);
        const auto levels = ramp();
        const QByteArray bytes = bytes_of(packet.encode(1, 0, 0, levels));
        QCOMPARE(bytes.size(), 638);
        // The pieces add up to the 126 bytes before the levels: 38 + 6 + 64 + 7 + 11.
        QCOMPARE(bytes.left(126), ROOT_LAYER + FRAMING_VECTOR + STAGE_NAME + QByteArray::fromHex("64 0000 00 00 0001") + DMP_LAYER);
        QCOMPARE(bytes.mid(126), bytes_of(levels));
    }

    // Priority, synchronization address, sequence number, options and universe: bytes 108 to 114.
    void framing_fields_data()
    {
        QTest::addColumn<int>("universe");
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("options");
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("universe 1, priority 100") << 1 << 100 << 0 << 0 << QByteArray::fromHex("64 0000 00 00 0001");
        QTest::newRow("universe 63999, priority 0") << 63999 << 0 << 1 << 0 << QByteArray::fromHex("00 0000 01 00 f9ff");
        QTest::newRow("priority 200, sequence 255") << 256 << 200 << 255 << 0 << QByteArray::fromHex("c8 0000 ff 00 0100");
        QTest::newRow("stream terminated") << 7 << 100 << 9 << int(SACN_STREAM_TERMINATED) << QByteArray::fromHex("64 0000 09 40 0007");
    }
    // The fields vary row by row while the bytes on both sides of them must stay the same, so a
    // value written at a wrong offset fails one of the three comparisons.
    void framing_fields()
    {
        QFETCH(int, universe);
        QFETCH(int, priority);
        QFETCH(int, sequence);
        QFETCH(int, options);
        QFETCH(QByteArray, fields);
        SacnPacket packet(stage_source(), priority);
        const QByteArray bytes = bytes_of(packet.encode(universe, std::uint8_t(sequence), std::uint8_t(options), ramp()));
        QCOMPARE(bytes.left(108), ROOT_LAYER + FRAMING_VECTOR + STAGE_NAME);
        QCOMPARE(bytes.mid(108, 7), fields);
        QCOMPARE(bytes.mid(115, 11), DMP_LAYER);
    }

    // The name field holds 63 bytes of UTF-8 and a NUL; a character is never cut in two.
    void source_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        const QString a61(61, QLatin1Char('a'));
        QTest::newRow("short") << "desk" << QByteArray("desk").leftJustified(64, '\0');
        // 61 letters and the two bytes of the last character make exactly 63, so nothing is cut.
        QTest::newRow("63 bytes, 2-byte character last") << a61 + QString::fromUtf8("é")
                                                         << (a61.toUtf8() + "\xc3\xa9").leftJustified(64, '\0');
        // 62 letters and two bytes make 64, one too many. The whole character goes and 62 letters
        // remain, padded with two NULs.
        QTest::newRow("2-byte character across the cut") << a61 + "a" + QString::fromUtf8("é")
                                                         << (a61.toUtf8() + "a").leftJustified(64, '\0');
        // 61 + 3 = 64 again, but here dropping the character leaves 61 bytes, not 63.
        QTest::newRow("3-byte character across the cut") << a61 + QString::fromUtf8("€") << a61.toUtf8().leftJustified(64, '\0');
        QTest::newRow("far too long") << QString(200, QLatin1Char('z')) << QByteArray(63, 'z') + QByteArray(1, '\0');
    }
    void source_name()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, field);
        SacnSource source = stage_source();
        source.name = name;
        SacnPacket packet(source, 100);
        // The name field starts at byte 44, after the 38 bytes of the root layer and the 6 of the
        // framing vector.
        QCOMPARE(bytes_of(packet.encode(1, 0, 0, ramp())).mid(44, 64), field);
    }

    void multicast_group_of_a_universe_data()
    {
        QTest::addColumn<int>("universe");
        QTest::addColumn<QString>("group");
        QTest::newRow("1") << 1 << "239.255.0.1";
        QTest::newRow("255") << 255 << "239.255.0.255";
        QTest::newRow("256") << 256 << "239.255.1.0";
        QTest::newRow("63999") << 63999 << "239.255.249.255";
    }
    // The last two parts of the group are the high and low byte of the universe: 63999 = 0xf9ff
    // gives 249.255. The mapping is checked by itself and then through a frame sent by the driver.
    void multicast_group_of_a_universe()
    {
        QFETCH(int, universe);
        QFETCH(QString, group);
        QCOMPARE(dotted_ipv4(sacn_multicast_group(universe)), group);
        auto driver = multicast_driver(universe);
        driver->send(ramp());
        QCOMPARE(sockets->hosts, std::vector<QString>{group});
        QCOMPARE(sockets->ports, std::vector<std::uint16_t>{SACN_PORT});
        QVERIFY(!sockets->multicast_interface); // the system's choice
    }

    void sends_through_the_interface_named_or_to_one_receiver()
    {
        // The destination takes the receiver first and the interface second, both as IPv4 numbers
        // with the first part in the high byte: 0x0A000002 is 10.0.0.2. With no receiver named,
        // the frame still goes to the multicast group.
        SacnDriver via(fake_socket_factory(sockets), stage_source(), {std::nullopt, 0x0A000002}, 3);
        via.send(ramp());
        QCOMPARE(sockets->multicast_interface, std::optional<std::uint32_t>(0x0A000002));
        QCOMPARE(sockets->hosts.back(), QString("239.255.0.3"));

        // A log of its own keeps the interface recorded for the first driver from showing up in
        // the check that unicast sets none.
        auto unicast_log = std::make_shared<SocketLog>();
        SacnDriver unicast(fake_socket_factory(unicast_log), stage_source(), {0x0A000005, std::nullopt}, 3);
        unicast.send(ramp());
        QCOMPARE(unicast_log->hosts, std::vector<QString>{"10.0.0.5"});
        QVERIFY(!unicast_log->multicast_interface);
    }

    void sequence_counts_each_universe_and_wraps()
    {
        auto driver = multicast_driver(1);
        const auto levels = ramp();
        // Frames are numbered from 0, so datagram 255 carries 255 and the 257th frame, datagram
        // 256, wraps to 0.
        for (int i = 0; i < 257; ++i)
            driver->send(levels);
        QCOMPARE(sequence_of(sockets->datagrams[255]), 255);
        QCOMPARE(sequence_of(sockets->datagrams[256]), 0);

        driver->set_universe(2); // three terminated packets on universe 1: 1, 2, 3
        driver->send(levels);
        QCOMPARE(universe_of(sockets->datagrams.back()), 2);
        QCOMPARE(sequence_of(sockets->datagrams.back()), 0);
        // Universe 2 is terminated in turn. Universe 1 then goes on at 4, after its terminated
        // packets 1 to 3, rather than at 0: its count is kept while another universe is in use.
        driver->set_universe(1);
        driver->send(levels);
        QCOMPARE(universe_of(sockets->datagrams.back()), 1);
        QCOMPARE(sequence_of(sockets->datagrams.back()), 4);
    }

    // Leaving a universe: three packets marked Stream_Terminated, with the last levels and the
    // sequence going on; then nothing more for it.
    void leaving_a_universe_terminates_it_data()
    {
        QTest::addColumn<bool>("by_closing");
        QTest::newRow("closed") << true;
        QTest::newRow("another universe") << false;
    }
    // Closing and changing universe must leave the same trail, so both rows share the checks
    // below.
    void leaving_a_universe_terminates_it()
    {
        QFETCH(bool, by_closing);
        auto driver = multicast_driver(5);
        auto levels = ramp();
        driver->send(levels);
        // Changing a level between the two frames shows that the terminated packets repeat the
        // latest levels and not the first ones.
        levels[0] = 77;
        driver->send(levels);
        if (by_closing)
            driver->close();
        else
            driver->set_universe(6);
        // A reference to the log, not a copy, so the size check at the end also sees packets sent
        // after this line. The log outlives the driver because the test holds it too.
        const auto& sent = sockets->datagrams;
        QCOMPARE(int(sent.size()), 2 + SACN_TERMINATION_PACKETS);
        // The two frames had sequence 0 and 1, so the terminated packets at indices 2 to 4 carry
        // sequence numbers equal to their index.
        for (int i = 2; i < 5; ++i) {
            QCOMPARE(options_of(sent[std::size_t(i)]), int(SACN_STREAM_TERMINATED));
            QCOMPARE(universe_of(sent[std::size_t(i)]), 5);
            QCOMPARE(sequence_of(sent[std::size_t(i)]), i);
            QCOMPARE(int(sent[std::size_t(i)][126]), 77);
            QCOMPARE(sockets->hosts[std::size_t(i)], QString("239.255.0.5"));
        }
        // In the closing row this is a second close; in the other row it leaves universe 6, on
        // which nothing was sent. Neither it nor the destructor may send a packet or close the
        // socket again.
        driver->close();
        driver.reset();
        QCOMPARE(int(sent.size()), 5); // never a packet after that
        QCOMPARE(sockets->closed, 1);
    }

    // Termination depends on a frame having gone out, not on the output being open: neither the
    // change of universe nor the close sends anything here.
    void a_universe_never_sent_on_is_not_terminated()
    {
        auto driver = multicast_driver(5);
        driver->open();
        driver->set_universe(6);
        driver->close();
        QVERIFY(sockets->datagrams.empty());
    }

    void terminating_never_fails()
    {
        auto driver = multicast_driver(5);
        driver->send(ramp());
        // Set after the first frame, so the universe counts as sent on and close() does try to
        // terminate it. The failed sends must neither throw nor keep the socket from being closed.
        sockets->send_error = "Network is unreachable";
        driver->close(); // the receivers let go after their time-out instead
        QCOMPARE(sockets->closed, 1);
    }

    // While frames go out, the universe in use is announced on the discovery group every 10 s, as
    // E1.31-2016 sources do; a new universe is announced an interval after its first frame.
    void the_universe_is_announced_every_10_s()
    {
        // Time moves only by advance(), so the 10 s boundary can be tested to the millisecond
        // without waiting.
        auto clock = std::make_shared<FakeClock>();
        SacnDriver driver(fake_socket_factory(sockets), stage_source(), SacnDestination{}, 5, SACN_DEFAULT_PRIORITY, clock);
        // Picks the announcements out of the log by their group: 250.214 is universe 64214, the
        // one E1.31 keeps for discovery. The parse result is used unchecked, so a datagram to that
        // group must be a valid discovery packet.
        const auto announcements = [&] {
            QList<std::vector<int>> universes;
            for (std::size_t i = 0; i < sockets->datagrams.size(); ++i)
                if (sockets->hosts[i] == "239.255.250.214")
                    universes << parse_sacn_discovery(sockets->datagrams[i])->universes;
            return universes;
        };
        driver.send(ramp());
        // Just short of the interval nothing is announced; one millisecond later the next frame
        // brings the first announcement.
        clock->advance(std::chrono::milliseconds(9999));
        driver.send(ramp());
        QVERIFY(announcements().isEmpty());
        clock->advance(std::chrono::milliseconds(1));
        driver.send(ramp());
        QCOMPARE(announcements(), QList<std::vector<int>>{{5}});
        // The announcement is the last datagram in the log, so it goes out after the frame that
        // triggered it.
        QCOMPARE(parse_sacn_discovery(sockets->datagrams.back())->source_name, stage_source().name);
        driver.set_universe(6);
        driver.send(ramp());
        // Universe 6 had its first frame at 10 s on the fake clock, so its announcement is due at
        // 20 s.
        clock->advance(std::chrono::seconds(10));
        driver.send(ramp());
        QCOMPARE(announcements(), (QList<std::vector<int>>{{5}, {6}}));
        QCOMPARE(sockets->ports.back(), std::uint16_t(5568));
    }

    // The identifier is the same on every run for this machine and user, and differs otherwise.
    void the_source_identifier_stays_the_same()
    {
        const auto cid = source_cid("4d2c8e0f", "tech", SOURCE_PROGRAM);
        QCOMPARE(source_cid("4d2c8e0f", "tech", SOURCE_PROGRAM), cid);
        QVERIFY(source_cid("4d2c8e0f", "other", SOURCE_PROGRAM) != cid);
        QVERIFY(source_cid("99999999", "tech", SOURCE_PROGRAM) != cid);
        // The high four bits of byte 6 hold the version of a UUID.
        QCOMPARE(cid[6] >> 4, 5); // a name-based (version 5) UUID
        // With the first argument empty there is nothing to tell machines apart, so two calls give
        // different identifiers instead of one shared by several machines.
        QVERIFY(source_cid("", "tech", SOURCE_PROGRAM) != source_cid("", "tech", SOURCE_PROGRAM)); // random
        QCOMPARE(source_cid("4d2c8e0f", "tech", SOURCE_PROGRAM, 0), cid); // the first instance keeps it
        QVERIFY(source_cid("4d2c8e0f", "tech", SOURCE_PROGRAM, 1) != cid);
        QVERIFY(source_cid("4d2c8e0f", "tech", "dmxcheck") != cid);
    }

    // Two senders running at once hold different slots, so different identifiers; a slot let go is
    // the first one taken again.
    void each_running_sender_has_a_slot_of_its_own()
    {
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces); // apart from any other run
        auto first = claim_instance_slot(key);
        auto second = claim_instance_slot(key);
        QVERIFY(first && second);
        QCOMPARE(first->number(), 0);
        QCOMPARE(second->number(), 1);
        // The claim is a temporary that lets its slot go at the end of the statement.
        QCOMPARE(claim_instance_slot(QUuid::createUuid().toString())->number(), 0); // another program's slots
        // Slot 0 is free while second still holds 1, so the next claim must fill the gap and not
        // take 2.
        first.reset();
        QCOMPARE(claim_instance_slot(key)->number(), 0);
    }

    void one_frame_to_a_receiver_on_loopback()
    {
        // The receiver is bound before the driver sends, since a datagram to a port nobody listens
        // on is lost. If another program holds the sACN port, the test stops at the next check.
        UdpReceiver receiver(SACN_PORT);
        QVERIFY(receiver.bound());
        SacnDriver driver(open_udp_socket, stage_source(), {0x7F000001, std::nullopt}, 1);
        const auto levels = ramp();
        driver.send(levels);
        const QByteArray bytes = receiver.next().bytes;
        QCOMPARE(bytes.size(), 638);
        QCOMPARE(bytes.left(126), ROOT_LAYER + FRAMING_VECTOR + STAGE_NAME + QByteArray::fromHex("64 0000 00 00 0001") + DMP_LAYER);
        QCOMPARE(bytes.mid(126), bytes_of(levels));
        driver.close();
        // The terminated packets arrive over the real socket too, and nothing may follow them.
        for (int i = 0; i < SACN_TERMINATION_PACKETS; ++i)
            QCOMPARE(int(uchar(receiver.next().bytes.at(112))), int(SACN_STREAM_TERMINATED));
        QVERIFY(receiver.silent_for(100));
    }
};

QTEST_GUILESS_MAIN(TestSacn)
#include "test_sacn.moc"
