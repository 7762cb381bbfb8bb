// ArtDmx bytes, and the Art-Net driver's life: lazy open, live universe change, empty and bad
// targets, names looked up in the background, close.

#include <QtTest>
#include <limits>

#include "drivers/ArtNetDriver.h"
#include "protocol/ArtNetPacket.h"
#include "platform/SystemHostResolver.h"
#include "platform/UdpSocket.h"
#include "support/FakeResolver.h"
#include "support/FakeSockets.h"
#include "support/Ramp.h"
#include "support/UdpReceiver.h"
#include "support/FakeClock.h"
#include "support/Bytes.h"


// Checks the ArtDmx encoder on its own first, byte by byte, then drives the driver through
// opening, sending, addressing and closing. The packet tests need no socket or resolver. The
// driver tests hand it a socket factory and a resolver: real sockets with a receiver on loopback
// where the bytes on the wire matter, fakes that log hosts and datagrams where failures and
// lookups must be provoked. A fake lookup stays open until the test answers it, so what a frame
// does before, between and after answers depends on the order of the calls in the test.
class TestArtNet : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeResolver> resolver;
    // Handed to the drivers whose lookup timing is under test, so the 30 s of use pass by
    // advance() and not by waiting.
    std::shared_ptr<FakeClock> clock;

private slots:
    // Qt Test calls this before each test function and each data row, so names asked and time
    // advanced in one test never count in the next.
    void init()
    {
        resolver = std::make_shared<FakeResolver>();
        clock = std::make_shared<FakeClock>();
    }

    void worked_example_for_universe_1()
    {
        // The ramp fills a whole universe: 18 header bytes and 512 levels give the 530 below.
        const auto levels = ramp();
        const auto packet = encode_artdmx(1, levels);
        QCOMPARE(packet.size(), std::size_t(530));
        // In order: the text Art-Net with its closing zero, the opcode 0x5000 low byte first,
        // protocol version 14 high byte first, sequence 0, physical 0, the two address bytes, and
        // the length 0x0200 = 512. fromHex skips the spaces, which merely part the fields.
        const QByteArray header = QByteArray::fromHex("417274 2D4E6574 00 0050 000E 00 00 00 00 0200");
        QCOMPARE(bytes_of(packet).left(18), header);
        QVERIFY(std::equal(levels.begin(), levels.end(), packet.begin() + 18));
    }

    // The tester counts from 1 and the wire from 0, so one is taken off before the split. Universe
    // 300 becomes 299 = 0x12B: low byte 0x2B, high byte 0x01. Numbers below 1 end on the first
    // address, as 0 and -1 show.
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
        QTest::newRow("32768, the last Port-Address") << 32768 << 0xFF << 0x7F;
        // Beyond the 15-bit Port-Address nothing wraps: Net never reaches 0x80.
        QTest::newRow("32769") << 32769 << 0xFF << 0x7F;
        // The two ends of int guard the arithmetic: the lowest int less one does not fit an int,
        // so plain subtraction before limiting the range would overflow.
        QTest::newRow("highest int") << std::numeric_limits<int>::max() << 0xFF << 0x7F;
        QTest::newRow("lowest int") << std::numeric_limits<int>::min() << 0x00 << 0x00;
    }
    void port_address()
    {
        QFETCH(int, universe);
        QFETCH(int, sub_uni);
        QFETCH(int, net);
        // Byte 14 carries the low eight bits of the address and byte 15 the upper seven, the
        // reverse of the high-byte-first length that follows them.
        const auto packet = encode_artdmx(universe, ramp());
        QCOMPARE(int(packet[14]), sub_uni);
        QCOMPARE(int(packet[15]), net);
    }

    // The one Port-Address rule, both ways: a universe as the tester counts it, split into the
    // Net, Sub-Net and Universe fields a poll reply gives apart, and joined again.
    void port_address_parts_data()
    {
        // The number less one is cut into 7, 4 and 4 bits. For 300 that is 299 = 0x12B, so Net 1,
        // Sub-Net 2 and Universe 11; 16 and 17 sit on either side of the carry from Universe into
        // Sub-Net.
        QTest::addColumn<int>("universe");
        QTest::addColumn<int>("net");
        QTest::addColumn<int>("sub_net");
        QTest::addColumn<int>("universe_bits");
        QTest::newRow("1") << 1 << 0 << 0 << 0;
        QTest::newRow("16") << 16 << 0 << 0 << 15;
        QTest::newRow("17") << 17 << 0 << 1 << 0;
        QTest::newRow("300") << 300 << 1 << 2 << 11;
        QTest::newRow("32768") << 32768 << 0x7F << 15 << 15;
    }
    void port_address_parts()
    {
        QFETCH(int, universe);
        QFETCH(int, net);
        QFETCH(int, sub_net);
        QFETCH(int, universe_bits);
        const std::optional<PortAddress> address = PortAddress::of_universe(universe);
        // Must hold before the address is dereferenced below; a failed QVERIFY leaves the function
        // here.
        QVERIFY(address);
        QCOMPARE(int(address->net()), net);
        QCOMPARE(int(address->sub_net()), sub_net);
        QCOMPARE(int(address->universe_bits()), universe_bits);
        // Joining the parts gives back the number counted from 1, so callers add nothing
        // themselves.
        QCOMPARE(PortAddress::from_parts(unsigned(net), unsigned(sub_net), unsigned(universe_bits)).universe(), universe);
        QCOMPARE(address->text(), QString::number(universe));
    }

    // The ways to make an address differ on bad input: of_universe refuses and returns an empty
    // optional, nearest moves to the closer end, and from_bits and from_parts drop the bits that
    // do not fit.
    void port_address_range()
    {
        QVERIFY(!PortAddress::of_universe(0));
        QVERIFY(!PortAddress::of_universe(32769));
        QCOMPARE(PortAddress::nearest(-5).universe(), 1);
        // A value far beyond 32 bits shows that the argument is not cut to an int first, which
        // would turn 1 << 40 into 0 and land on universe 1.
        QCOMPARE(PortAddress::nearest(1LL << 40).universe(), 32768);
        // A Net byte with its top bit set still names a 15-bit Port-Address.
        QCOMPARE(PortAddress::from_bits(0x8004).universe(), 5);
        // Masked to 0x7F, 15 and 15, the parts give 0x7FFF = 32767, which is universe 32768.
        QCOMPARE(PortAddress::from_parts(0xFF, 0xFF, 0xFF).universe(), 32768);
    }

    void length_is_high_byte_first()
    {
        // 300 levels are 0x012C, two bytes that differ and are not zero, so a swapped order shows.
        // The packet is as long as its levels, 18 + 300 = 318, with no padding to 512.
        const std::array<std::uint8_t, 300> levels{};
        const auto packet = encode_artdmx(1, levels);
        QCOMPARE(packet.size(), std::size_t(318));
        QCOMPARE(int(packet[16]), 0x01);
        QCOMPARE(int(packet[17]), 0x2C);
    }

    void sends_one_datagram_to_port_6454_on_loopback()
    {
        // The receiver has to be bound before the frame goes out, since a datagram to a port
        // nobody listens on is lost.
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        ArtNetDriver driver(open_udp_socket, resolver, "127.0.0.1", 1);
        const auto levels = ramp();
        driver.send(levels); // never opened: opens first
        QVERIFY(driver.is_open());
        const ReceivedDatagram received = receiver.next();
        QCOMPARE(received.bytes.size(), 530);
        QCOMPARE(received.bytes.left(18), QByteArray::fromHex("4172742D4E657400 0050 000E 00 00 00 00 0200"));
        QCOMPARE(received.bytes.mid(18), bytes_of(std::vector<std::uint8_t>(levels.begin(), levels.end())));
        // A second datagram within 100 ms would mean that the opening or the send put out more
        // than the one frame.
        QVERIFY(receiver.silent_for(100));
    }

    void universe_change_reaches_the_next_frame_on_the_same_socket()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        auto sockets = std::make_shared<int>(0);
        ArtNetDriver driver(counting_factory(open_udp_socket, sockets), resolver, "127.0.0.1", 1);
        driver.open();
        const auto levels = ramp();
        driver.send(levels);
        const ReceivedDatagram first = receiver.next();
        QCOMPARE(int(first.bytes.at(14)), 0);

        // Universe 2 is 1 on the wire. The same sender port and a factory count of 1 together
        // prove that the move did not reopen the socket.
        driver.move_to_universe(2);
        driver.send(levels);
        const ReceivedDatagram second = receiver.next();
        QCOMPARE(int(second.bytes.at(14)), 1);
        QCOMPARE(second.sender_port, first.sender_port);
        QCOMPARE(*sockets, 1);
    }

    void open_allows_broadcast()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), resolver, "127.0.0.1", 1);
        driver.open();
        QVERIFY(log->broadcast);
        driver.open(); // a second open closes the first socket
        QCOMPARE(log->created, 2);
        QCOMPARE(log->closed, 1);
    }

    void keeps_nodes_alive_every_4_seconds()
    {
        ArtNetDriver driver(fake_socket_factory(std::make_shared<SocketLog>()), resolver, "127.0.0.1", 1);
        QCOMPARE(driver.keepalive_interval(), KeepAlive(std::chrono::milliseconds(4000)));
    }

    // An empty target is a quiet idle state and no error: the first send opens the one socket, and
    // neither frame is passed to it or causes a lookup.
    void empty_address_sends_nothing()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), resolver, "", 1);
        driver.send(ramp());
        driver.send(ramp());
        QCOMPARE(log->created, 1);
        QVERIFY(driver.is_open());
        QVERIFY(log->hosts.empty());
        QVERIFY(resolver->names().isEmpty());
    }

    void send_error_keeps_the_socket_and_the_next_frame_tries_again()
    {
        auto log = std::make_shared<SocketLog>();
        // The fake socket raises this text on sending while it is set; the driver has to pass it
        // on unchanged as the error's message.
        log->send_error = "Network is unreachable";
        ArtNetDriver driver(fake_socket_factory(log), resolver, "127.0.0.1", 1);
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
        // Hosts holds both attempts, the failed one included, while the datagrams hold just the
        // one that went out.
        QCOMPARE(log->hosts, (std::vector<QString>{"127.0.0.1", "127.0.0.1"}));
        QCOMPARE(int(log->datagrams.size()), 1);
        QVERIFY(resolver->names().isEmpty()); // a dotted address is never looked up
    }

    // A name is looked up once when the output opens; frames never wait for it, and go to the
    // address from the answer on. The name is looked up again after 30 s in use, while frames
    // keep going to the address known so far.
    void a_name_is_looked_up_in_the_background()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), resolver, "node.stage", 1, clock);
        driver.open();
        QCOMPARE(resolver->names(), QStringList{"node.stage"});
        QVERIFY(driver.target_pending());
        driver.send(ramp()); // the answer has not come: nothing goes out, nothing fails
        QVERIFY(log->hosts.empty());

        resolver->answer("10.0.0.7");
        QVERIFY(!driver.target_pending());
        driver.send(ramp());
        // 29 s after the answer the address still counts as fresh, so this frame asks nothing. The
        // later second brings the total to 30.
        clock->advance(std::chrono::seconds(29));
        driver.send(ramp());
        QCOMPARE(log->hosts, (std::vector<QString>{"10.0.0.7", "10.0.0.7"}));
        QCOMPARE(resolver->names().size(), 1);

        clock->advance(std::chrono::seconds(1));
        // Passing time alone asks nothing; it is the frame that notices the lookup is due.
        driver.send(ramp()); // due again: asked behind the frame, which uses the known address
        QCOMPARE(resolver->names().size(), 2);
        QCOMPARE(log->hosts.back(), QString("10.0.0.7"));
        resolver->answer("10.0.0.8");
        driver.send(ramp());
        QCOMPARE(log->hosts.back(), QString("10.0.0.8"));
    }

    void a_name_without_an_address_fails_each_frame_and_is_looked_up_again()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), resolver, "node.stage", 1, clock);
        // A start value that is no possible answer here, so a callback that never came differs
        // from one that came with an empty error.
        QString first_answer = "none";
        driver.when_target_answers([&](const QString& error) { first_answer = error; });
        driver.open();
        resolver->answer({}, "Host not found");
        QCOMPARE(first_answer, QString("Host not found"));
        for (int frame = 0; frame < 2; ++frame) {
            try {
                driver.send(ramp());
                QFAIL("send did not raise");
            } catch (const DMXError& error) {
                QCOMPARE(error.message(), QString("Host not found"));
            }
        }
        // The first failing frame asks again, and that lookup is still unanswered when the second
        // frame fails, so no third is started. The clock stands still throughout, so the retry
        // does not hang on the 30 s.
        QCOMPARE(resolver->names().size(), 2); // one more lookup, not one per frame
        QVERIFY(driver.is_open());
        resolver->answer("10.0.0.9");
        driver.send(ramp());
        QCOMPARE(log->hosts, std::vector<QString>{"10.0.0.9"});
        // Had the callback run for the second answer too, this text would have been replaced.
        QCOMPARE(first_answer, QString("Host not found")); // told once only
    }

    void a_failed_send_to_a_name_looks_it_up_again()
    {
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), resolver, "node.stage", 1, clock);
        driver.open();
        resolver->answer("10.0.0.7");
        log->send_error = "Network is unreachable";
        QVERIFY_THROWS_EXCEPTION(DMXError, driver.send(ramp()));
        // The clock has not moved, so this waiting lookup comes from the failed send and not from
        // the address growing old.
        QCOMPARE(resolver->waiting(), 1);
        log->send_error.reset();
        resolver->answer("10.1.0.7"); // the node moved
        driver.send(ramp());
        QCOMPARE(log->hosts.back(), QString("10.1.0.7"));
    }

    // The driver goes out of scope with its lookup unanswered and without a call to close(). Its
    // destruction must cancel the lookup, or the late answer would reach an object that no longer
    // exists.
    void a_closed_output_drops_its_lookup()
    {
        {
            ArtNetDriver driver(fake_socket_factory(std::make_shared<SocketLog>()), resolver, "node.stage", 1);
            driver.open();
        }
        QVERIFY(resolver->any_cancelled());
        resolver->answer("10.0.0.7"); // nobody is told
        QCOMPARE(resolver->waiting(), 0);
    }

    // Digits and dots that form no proper address are refused as such and not tried as a name. One
    // blank is an error too, unlike the empty text, which sends nothing quietly.
    void texts_that_are_no_target_fail_without_a_lookup_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad dotted") << "999.1.1.1" << "\"999.1.1.1\" is not an IPv4 address";
        QTest::newRow("three parts") << "10.1.2" << "\"10.1.2\" is not an IPv4 address";
        QTest::newRow("five parts") << "1.2.3.4.5" << "\"1.2.3.4.5\" is not an IPv4 address";
        QTest::newRow("blank") << " " << "\" \" is no host name or IPv4 address";
        QTest::newRow("inner space") << "node 1" << "\"node 1\" is no host name or IPv4 address";
        // Joined from pieces because a plain literal would end at the zero character; the message
        // shows that character as U+FFFD, so it stays visible.
        QTest::newRow("embedded nul") << QString("127.0.0.1") + QChar(0) + "x"
                                      << QString::fromUtf8("\"127.0.0.1\uFFFDx\" is no host name or IPv4 address");
    }
    void texts_that_are_no_target_fail_without_a_lookup()
    {
        QFETCH(QString, address);
        QFETCH(QString, error);
        auto log = std::make_shared<SocketLog>();
        ArtNetDriver driver(fake_socket_factory(log), resolver, address, 1);
        // Two frames, to show that the refusal repeats with the same text and that the first one
        // leaves nothing half open.
        for (int frame = 0; frame < 2; ++frame) {
            try {
                driver.send(ramp());
                QFAIL("send did not raise");
            } catch (const DMXError& raised) {
                QCOMPARE(raised.message(), error);
            }
        }
        QVERIFY(!driver.is_open()); // refused before a socket was made
        QCOMPARE(log->created, 0);
        QVERIFY(resolver->names().isEmpty());
    }

    void the_systems_resolver_answers_from_the_event_loop()
    {
        // The .invalid ending is reserved and never resolves, so the lookup must end in an error
        // with or without a network.
        ArtNetDriver driver(open_udp_socket, std::make_shared<SystemHostResolver>(), "no-such-host.invalid", 1);
        QString answer = "none";
        driver.when_target_answers([&](const QString& error) { answer = error; });
        driver.open(); // returns at once; the answer comes later
        // Runs the event loop while it waits, which the answer needs in order to arrive, and goes
        // on as soon as it has; the 20 s are just the upper limit for a slow resolver.
        QTRY_VERIFY_WITH_TIMEOUT(answer != "none", 20000);
        QVERIFY(!answer.isEmpty());
        QVERIFY_THROWS_EXCEPTION(DMXError, driver.send(ramp()));
    }

    void socket_that_cannot_be_created()
    {
        auto log = std::make_shared<SocketLog>();
        log->create_error = "Address family not supported by protocol";
        ArtNetDriver driver(fake_socket_factory(log), resolver, "127.0.0.1", 1);
        QVERIFY_THROWS_EXCEPTION(DMXError, driver.open());
        QVERIFY(!driver.is_open());
        // The closed driver tries to open again on this send and meets the same error, so nothing
        // reaches a host. Once the error is lifted, a send alone is enough to recover.
        QVERIFY_THROWS_EXCEPTION(DMXError, driver.send(ramp()));
        QVERIFY(log->hosts.empty());

        log->create_error.reset();
        driver.send(ramp());
        QCOMPARE(int(log->datagrams.size()), 1);
    }

    void close_never_fails_and_send_reopens()
    {
        UdpReceiver receiver;
        QVERIFY(receiver.bound());
        auto sockets = std::make_shared<int>(0);
        ArtNetDriver driver(counting_factory(open_udp_socket, sockets), resolver, "127.0.0.1", 1);
        driver.close(); // before any open
        driver.send(ramp());
        QVERIFY(!receiver.next().bytes.isEmpty());
        driver.close();
        driver.close();
        QVERIFY(!driver.is_open());
        driver.send(ramp());
        QVERIFY(!receiver.next().bytes.isEmpty());
        // One socket for each of the two sends: closing before the first open, or twice in a row,
        // makes none.
        QCOMPARE(*sockets, 2);
    }
};

// Guiless still creates a QCoreApplication, whose event loop the system resolver's test relies on.
QTEST_GUILESS_MAIN(TestArtNet)
#include "test_artnet.moc"
