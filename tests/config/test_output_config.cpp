// Output switching without widgets: the address list, reading the universe, and what an apply
// does to the active driver and the console.

#include <QtTest>

#include "config/ArtNetTargets.h"
#include "output/OutputConfig.h"
#include "config/UniverseText.h"
#include "drivers/ArtNetDriver.h"
#include "protocol/ArtNetPacket.h"
#include "drivers/SacnDriver.h"
#include "support/FakeDrivers.h"
#include "support/FakeMachine.h"
#include "support/TypedFields.h"

using Lines = QList<std::pair<QString, bool>>;
// The card lists below travel through QFETCH as Qt meta-type data, which needs Ipv4Interface
// declared here at namespace scope, after its full definition and before its first use in a
// column.
Q_DECLARE_METATYPE(Ipv4Interface)

class TestOutputConfig : public QObject {
    Q_OBJECT

    Lines lines;
    // Shared with the fake machine's sockets. Tests read from it what was created, closed and
    // sent, and set create_error on it to make the next opening fail.
    std::shared_ptr<SocketLog> sockets;
    Platform platform;
    // Declared before config, which is built on *control: members are destroyed in reverse order,
    // so at the end of the run config goes first.
    std::unique_ptr<ChannelControl> control;
    std::unique_ptr<OutputConfig> config;
    // The same card table the platform reads, so a row pushed here during a test shows in the next
    // list of targets.
    std::shared_ptr<FakeInterfaces> interfaces;
    TypedFields fields;

    // Null both when the slot is empty and when the driver in it is of another kind, so a test
    // that is not sure of the driver checks the pointer first.
    ArtNetDriver* artnet() { return dynamic_cast<ArtNetDriver*>(control->driver()); }

private slots:
    // QtTest calls this before each test function and again for each data row, so no lines,
    // sockets or typed text carry over from one row to the next.
    void init()
    {
        lines.clear();
        // The machine itself ends with this function. The shared pointers taken from it keep the
        // socket log and the card table alive for the test.
        const FakeMachine machine;
        sockets = machine.sockets;
        interfaces = machine.cards;
        interfaces->table = {{"lo", 0x7F000001, 0xFF000000, true}, {"eth0", 0x0A000002, 0xFFFFFF00, false}};
        platform = machine.platform();
        const LogSink log = [this](const QString& message, bool is_error) { lines.append({message, is_error}); };
        control = std::make_unique<ChannelControl>(log);
        config = std::make_unique<OutputConfig>(*control, platform, log);
        // A new TypedFields drops what the last test typed. It has to be bound to the config just
        // built, because an apply reads its address and universe from these fields.
        fields = TypedFields{};
        fields.bind(*config);
    }

    // Each card's own broadcast, from its real netmask.
    void local_ips_data()
    {
        QTest::addColumn<QList<Ipv4Interface>>("cards");
        QTest::addColumn<QStringList>("expected");
        // These three entries come first in each expected list, in this order; local_ips also
        // relies on that when it cuts the list to its first three.
        const QStringList defaults{"192.168.1.255", "127.0.0.1", "255.255.255.255"};
        QTest::newRow("/8 (Art-Net's 2.x)") << QList<Ipv4Interface>{{"eth0", 0x02010407, 0xFF000000}}
                                            << defaults + QStringList{"2.255.255.255 (eth0, 2.1.4.7/8)"};
        QTest::newRow("/16") << QList<Ipv4Interface>{{"eth1", 0x0A0A0105, 0xFFFF0000}}
                             << defaults + QStringList{"10.10.255.255 (eth1, 10.10.1.5/16)"};
        QTest::newRow("/24 already offered") << QList<Ipv4Interface>{{"wlan0", 0xC0A80122, 0xFFFFFF00}} << defaults;
        QTest::newRow("/30") << QList<Ipv4Interface>{{"usb0", 0xC0A80A05, 0xFFFFFFFC}}
                             << defaults + QStringList{"192.168.10.7 (usb0, 192.168.10.5/30)"};
        // The fourth value is the loopback mark, the fifth says whether the card is up. Either a
        // loopback card or one that is down is enough to be left out.
        QTest::newRow("down, and loopback: left out")
            << QList<Ipv4Interface>{{"eth0", 0x02010407, 0xFF000000, false, false}, {"lo", 0x7F000001, 0xFF000000, true}}
            << defaults;
        QTest::newRow("two cards, the same network once")
            << QList<Ipv4Interface>{{"eth0", 0x0A000005, 0xFFFFFF00}, {"eth0:1", 0x0A000006, 0xFFFFFF00}, {"eth1", 0x02000001, 0xFF000000}}
            << defaults + QStringList{"10.0.0.255 (eth0, 10.0.0.5/24)", "2.255.255.255 (eth1, 2.0.0.1/8)"};
        QTest::newRow("no IPv4 card") << QList<Ipv4Interface>{} << defaults;
    }
    void local_ips()
    {
        QFETCH(QList<Ipv4Interface>, cards);
        QFETCH(QStringList, expected);
        FakeInterfaces table;
        table.table.assign(cards.begin(), cards.end());
        QCOMPARE(get_local_ips(&table), expected);
        // With no source of interfaces at all the list falls back to the defaults; a null pointer
        // is a valid argument here.
        QCOMPARE(get_local_ips(nullptr), expected.mid(0, 3));
    }

    void target_address_of_an_entry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("address");
        // A chosen entry carries a description behind its address, in brackets for a card or after
        // a dash for a node. Only the address in front of it may reach the driver.
        QTest::newRow("card's broadcast") << "2.255.255.255 (eth0, 2.1.4.7/8)" << "2.255.255.255";
        QTest::newRow("node") << QString::fromUtf8("2.0.0.10 \u2014 Stage Left Node (1 at 0:0:0, 2 at 0:0:1)") << "2.0.0.10";
        QTest::newRow("typed address") << " 10.0.0.7 " << "10.0.0.7";
        QTest::newRow("typed name") << "node.stage" << "node.stage";
        QTest::newRow("typed with a blank is left to fail") << "10.0.0.7 x" << "10.0.0.7 x";
    }
    void target_address_of_an_entry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, address);
        QCOMPARE(artnet_target_address(entry), address);
    }

    // Art-Net's Port-Address is 15 bits: universes 1 to 32768 (Port-Address 0 to 32767), nothing
    // else. Net (bits 14-8) and Sub-Net/Universe (bits 7-0) as Art-Net writes them.
    void artnet_universe_rule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("universe"); // 0: refused
        QTest::addColumn<int>("sub_uni");
        QTest::addColumn<int>("net");
        QTest::newRow("first") << "1" << 1 << 0x00 << 0x00;
        QTest::newRow("blanks around") << " 3 " << 3 << 0x02 << 0x00;
        QTest::newRow("fraction") << "3.7" << 3 << 0x02 << 0x00;
        QTest::newRow("plus sign and zeros") << "+007" << 7 << 0x06 << 0x00;
        // The packet carries the universe less one: 1000 becomes 999, which is 0x3E7, so the low
        // byte is 0xE7 and the Net is 0x03.
        QTest::newRow("exponent") << "1e3" << 1000 << 0xE7 << 0x03;
        QTest::newRow("Net 1, Sub-Net 0, Universe 1") << "258" << 258 << 0x01 << 0x01;
        QTest::newRow("last") << "32768" << 32768 << 0xFF << 0x7F;
        QTest::newRow("one past the last") << "32769" << 0 << 0 << 0;
        // Cut to 16 bits, 65537 would be 1 and pass as the first universe. The range check
        // therefore has to come before any narrowing.
        QTest::newRow("a 16-bit wrap") << "65537" << 0 << 0 << 0;
        QTest::newRow("zero") << "0" << 0 << 0 << 0;
        QTest::newRow("negative") << "-5" << 0 << 0 << 0;
        QTest::newRow("negative fraction") << "-2.5" << 0 << 0 << 0;
        // The number is far beyond what a double holds, and converting such a value to an integer
        // is undefined in C++. It has to be refused before the conversion.
        QTest::newRow("ten thousand digits") << "1" + QString(9999, '0') << 0 << 0 << 0;
        QTest::newRow("ten thousand digits negative") << "-" + QString(10000, '9') << 0 << 0 << 0;
    }
    void artnet_universe_rule()
    {
        QFETCH(QString, text);
        QFETCH(int, universe);
        QFETCH(int, sub_uni);
        QFETCH(int, net);
        // Universe 0 in a row stands for a refusal. Such a row ends here, as there is no universe
        // to encode.
        if (universe == 0) {
            QVERIFY_THROWS_EXCEPTION(DMXError, read_artnet_universe(text));
            return;
        }
        QCOMPARE(read_artnet_universe(text), universe);
        const std::array<std::uint8_t, 1> level{};
        const auto packet = encode_artdmx(universe, level);
        // Bytes 14 and 15 of an ArtDmx packet hold the low byte and the Net of the Port-Address,
        // so this checks the step from a universe counted from 1 to an address counted from 0.
        QCOMPARE(int(packet[14]), sub_uni);
        QCOMPARE(int(packet[15]), net);
    }

    // The window refuses a universe outside the rule, as dmxcheck does, and sends nothing.
    void a_universe_outside_the_rule_opens_nothing()
    {
        fields.choose_artnet(*config, "10.0.0.255", "32769");
        QCOMPARE(lines, Lines({{"Error initializing controller: Art-Net universe must be a whole number from 1 to 32768, not \"32769\"", true}}));
        QVERIFY(!control->driver());
        // A full look is asked for after the refused apply, to show that no driver was left behind
        // which could send it to some other universe.
        control->all_on();
        QVERIFY(sockets->datagrams.empty());
    }

    void universe_that_is_no_number_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
        QTest::newRow("hex") << "0x10";
        // These last two rows are texts a floating-point parser may accept, as infinity and as
        // NaN. Neither has a whole part, so both must be refused like letters.
        QTest::newRow("infinite") << "1e999";
        QTest::newRow("not a number") << "nan";
    }
    void universe_that_is_no_number()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(DMXError, universe_whole(text));
    }

    void art_net_apply_opens_and_logs_without_sending()
    {
        config->main_category = OutputKind::ArtNet;
        // Nothing was typed, so the apply uses the address and universe the fields start with,
        // which the expected line shows.
        config->apply_driver_config();
        QCOMPARE(lines, Lines({{"Art-Net enabled on 192.168.1.255 (Universe 1)", false}}));
        QVERIFY(artnet() && artnet()->is_open());
        QCOMPARE(sockets->created, 1);
        QVERIFY(sockets->datagrams.empty());
    }

    void apply_closes_the_old_driver_before_opening_the_new_one()
    {
        // One log takes the events of both the old driver and the new socket, since two separate
        // logs could not show which came first.
        auto timeline = std::make_shared<DriverLog>();
        struct ClosingDriver final : BaseDMXDriver {
            std::shared_ptr<DriverLog> log;
            void close() noexcept override { log->events.push_back("close old"); }
        };
        auto old = std::make_unique<ClosingDriver>();
        old->log = timeline;
        control->set_driver(std::move(old));
        // inner takes a copy of the present opener before the assignment replaces it; a lambda
        // that called platform.open_datagram_socket instead would call itself without end. The
        // replacement works after init only because config looks at this platform and keeps no
        // copy of its own.
        platform.open_datagram_socket = [timeline, inner = platform.open_datagram_socket] {
            timeline->events.push_back("open new");
            return inner();
        };
        config->main_category = OutputKind::ArtNet;
        config->apply_driver_config();
        QCOMPARE(timeline->events, std::vector<QString>({"close old", "open new"}));

        config->apply_driver_config(); // the same settings again: a new driver all the same
        // The one closed socket belongs to the first Art-Net driver; ClosingDriver, replaced
        // earlier, never had one. Two were created, so the second apply did not reuse the first.
        QCOMPARE(sockets->closed, 1);
        QCOMPARE(sockets->created, 2);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], lines[0]);
    }

    void address_and_universe_as_logged_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("universe");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("driver_ip");
        QTest::addColumn<bool>("is_error");
        QTest::newRow("trimmed") << "  127.0.0.1 \t" << "3" << "Art-Net enabled on 127.0.0.1 (Universe 3)" << "127.0.0.1" << false;
        QTest::newRow("empty") << "" << "1" << "Art-Net enabled on  (Universe 1)" << "" << false;
        QTest::newRow("no name, no address") << "not an address" << "1"
                                             << "Error initializing controller: \"not an address\" is no host name or IPv4 address"
                                             << "not an address" << true;
        // Four dotted numbers are judged as an address and not as a host name: 256 does not fit an
        // octet, and the message differs from the row above.
        QTest::newRow("dotted, no address") << "192.168.1.256" << "1"
                                            << "Error initializing controller: \"192.168.1.256\" is not an IPv4 address"
                                            << "192.168.1.256" << true;
        QTest::newRow("fractional universe") << "10.0.0.255" << "3.7" << "Art-Net enabled on 10.0.0.255 (Universe 3)"
                                             << "10.0.0.255" << false;
    }
    void address_and_universe_as_logged()
    {
        QFETCH(QString, address);
        QFETCH(QString, universe);
        QFETCH(QString, line);
        QFETCH(QString, driver_ip);
        QFETCH(bool, is_error);
        config->main_category = OutputKind::ArtNet;
        fields.artnet_target = address;
        fields.artnet_universe = universe;
        config->apply_driver_config();
        QCOMPARE(lines, Lines({{line, is_error}}));
        // The pointer is used without a check because a target that cannot be opened still leaves
        // the driver in the slot, holding the trimmed text. A universe that cannot be read leaves
        // no driver, as the next test shows.
        QCOMPARE(artnet()->target_text(), driver_ip);
    }

    void universe_without_a_number_leaves_the_slot_empty()
    {
        // A driver is put in first, so that the empty slot at the end proves the failed apply took
        // the old output away and did not leave it running on old settings.
        control->set_driver(std::make_unique<RecordingDriver>(std::make_shared<DriverLog>()));
        config->main_category = OutputKind::ArtNet;
        fields.artnet_universe = "abc";
        config->apply_driver_config();
        QCOMPARE(lines, Lines({{"Error initializing controller: expected floating-point number but got \"abc\"", true}}));
        QVERIFY(!control->driver());
        config->on_universe_change(); // a step does not bring the output back
        QVERIFY(!control->driver());
        // The universe is read before any socket is made, so a text without a number costs none.
        QCOMPARE(sockets->created, 0);
    }

    void failed_open_keeps_the_driver_for_the_next_frame()
    {
        sockets->create_error = "Address family not supported by protocol";
        config->main_category = OutputKind::ArtNet;
        fields.artnet_target = "127.0.0.1";
        config->apply_driver_config();
        QCOMPARE(lines, Lines({{"Error initializing controller: Address family not supported by protocol", true}}));
        // A failed opening is not final: the driver stays in the slot, closed, and tries again
        // when it next has a frame to send.
        QVERIFY(artnet() && !artnet()->is_open());

        sockets->create_error.reset();
        // No second apply is needed. The frame of all_on opens the socket on its way, and exactly
        // one datagram goes out once creation works again.
        control->all_on();
        QCOMPARE(int(sockets->datagrams.size()), 1);
        QCOMPARE(lines.last(), std::make_pair(QString("ALL ON executed"), false));
    }

    void other_categories()
    {
        // The driver put in here must be gone afterwards: choosing USB without a device empties
        // the slot, and the line about it is not marked as an error.
        control->set_driver(std::make_unique<RecordingDriver>(std::make_shared<DriverLog>()));
        config->main_category = OutputKind::UsbCom;
        config->apply_driver_config();
        QCOMPARE(lines, Lines({{"No USB DMX device selected", false}}));
        QVERIFY(!control->driver());
    }

    // What an apply did comes out as a value for whoever takes it (dmxcheck), in place of a line.
    void outcomes_are_values_for_whoever_takes_them()
    {
        QList<OutputOutcome> taken;
        config->take_outcomes([&](const OutputOutcome& outcome) { taken << outcome; });
        // The choice arrives as values already read, so the typed fields play no part, and each
        // choice hands over exactly one outcome.
        config->choose_artnet(ArtNetChoice{"127.0.0.1", 3});
        QCOMPARE(taken.size(), 1);
        QVERIFY(taken[0].kind == OutputOutcome::Kind::Enabled);
        QCOMPARE(taken[0].where, QString("127.0.0.1"));
        QCOMPARE(taken[0].console_line(), QString("Art-Net enabled on 127.0.0.1 (Universe 3)"));
        QVERIFY(lines.isEmpty());

        sockets->create_error = "Address family not supported by protocol";
        config->choose_sacn(SacnChoice{{0x0A000005, std::nullopt}, 7, 120});
        QCOMPARE(taken.size(), 2);
        QVERIFY(taken[1].kind == OutputOutcome::Kind::Failed && taken[1].is_error());
        QCOMPARE(taken[1].where, QString("10.0.0.5"));
        QCOMPARE(taken[1].console_line(), QString("Error initializing controller: Address family not supported by protocol"));
        QCOMPARE(config->sacn().settings.universe, 7); // the settings follow a choice already read
        QVERIFY(lines.isEmpty());
    }

    void universe_step_reaches_the_live_driver_only()
    {
        config->main_category = OutputKind::ArtNet;
        fields.artnet_target = "127.0.0.1";
        config->apply_driver_config();
        fields.artnet_universe = "3"; // typed, not applied: frames stay on universe 1
        control->all_on();
        // Byte 14 holds the universe less one: 0 means the frame still went to universe 1,
        // although the field already says 3.
        QCOMPARE(int(sockets->datagrams.back()[14]), 0);

        fields.artnet_universe = "2";
        // The step reads the field and changes the driver in place. The next frame carries 1 for
        // universe 2, and the count of created sockets stays at one.
        config->on_universe_change();
        control->all_on();
        QCOMPARE(int(sockets->datagrams.back()[14]), 1);
        QCOMPARE(sockets->created, 1);
        QCOMPARE(lines.size(), 3); // the apply, and two ALL ON lines: the step wrote nothing
    }

    // An apply sends nothing, but the look already up reaches the new output with its first
    // keep-alive, though no level moves: within Art-Net's 4 s, sACN's 900 ms.
    void the_look_up_reaches_a_new_output_within_its_keep_alive_data()
    {
        QTest::addColumn<bool>("sacn");
        QTest::addColumn<int>("interval_ms");
        QTest::newRow("Art-Net") << false << 4000;
        QTest::newRow("sACN") << true << 900;
    }
    void the_look_up_reaches_a_new_output_within_its_keep_alive()
    {
        QFETCH(bool, sacn);
        QFETCH(int, interval_ms);
        auto clock = std::make_shared<FakeClock>();
        platform.clock = clock;
        const LogSink log = [this](const QString& message, bool is_error) { lines.append({message, is_error}); };
        // The control made in init does not run on the fake clock, so this test builds its own.
        // Without output threads, frames go out while the clock is being advanced, and the
        // datagrams can be counted straight after.
        ChannelControl keeping(log, {.clock = clock, .output_threads = false});
        OutputConfig applying(keeping, platform, log);
        TypedFields typed;
        typed.bind(applying);
        // The level is written directly, so no frame is sent for it. It stands for a look set
        // before the output was chosen.
        keeping.channel_values[0] = 200;
        sacn ? typed.choose_sacn(applying, "127.0.0.1", "1") : typed.choose_artnet(applying, "127.0.0.1", "1");
        QVERIFY(sockets->datagrams.empty()); // the apply itself sends no frame
        // One millisecond short of the interval nothing may be sent, and the next millisecond
        // brings exactly one frame. Together the two checks fix the interval from both sides.
        clock->advance(std::chrono::milliseconds(interval_ms - 1));
        QVERIFY(sockets->datagrams.empty());
        clock->advance(std::chrono::milliseconds(1));
        QCOMPARE(int(sockets->datagrams.size()), 1);
        // The first level lies at byte 18 of an ArtDmx packet and at byte 126 of an sACN packet,
        // there just behind the start code.
        QCOMPARE(int(sockets->datagrams.back()[sacn ? 126 : 18]), 200);
        applying.shut_down();
    }

    void sacn_targets_are_the_group_then_each_interface()
    {
        // eth0:1 repeats the address of eth0 and must not add a second entry. Loopback does get an
        // entry here, unlike in the Art-Net list of broadcasts.
        interfaces->table.push_back({"eth0:1", 0x0A000002, 0xFFFFFF00, false}); // the same address twice
        interfaces->table.push_back({"wlan0", 0xC0A80114, 0xFFFFFF00, false});
        QCOMPARE(config->sacn().targets(),
                 (QStringList{"Multicast", "Multicast via 127.0.0.1", "Multicast via 10.0.0.2", "Multicast via 192.168.1.20"}));
        // The list is made anew at each call, so taking the interfaces away leaves the group alone
        // at once.
        platform.interfaces.reset();
        QCOMPARE(config->sacn().targets(), QStringList{"Multicast"});
    }

    void sacn_apply_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("universe");
        QTest::addColumn<int>("priority");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("is_error");
        QTest::newRow("multicast") << "Multicast" << "1" << 100 << "sACN enabled on multicast 239.255.0.1 (Universe 1)" << false;
        QTest::newRow("through an interface") << "Multicast via 10.0.0.2" << "256" << 100
                                              << "sACN enabled on multicast 239.255.1.0 via 10.0.0.2 (Universe 256)" << false;
        QTest::newRow("one receiver") << " 10.0.0.5 " << "63999" << 100 << "sACN enabled on 10.0.0.5 (Universe 63999)" << false;
        // The line names the priority only when it is not 100; the rows above with 100 have none.
        QTest::newRow("another priority") << "Multicast" << "1" << 150
                                          << "sACN enabled on multicast 239.255.0.1 (Universe 1, Priority 150)" << false;
        const QString failed = "Error initializing controller: ";
        QTest::newRow("universe 0") << "Multicast" << "0" << 100
                                    << failed + "sACN universe must be a whole number from 1 to 63999, not \"0\"" << true;
        QTest::newRow("universe 64000") << "Multicast" << "64000" << 100
                                        << failed + "sACN universe must be a whole number from 1 to 63999, not \"64000\"" << true;
        QTest::newRow("universe as text") << "Multicast" << "one" << 100
                                          << failed + "sACN universe must be a whole number from 1 to 63999, not \"one\"" << true;
        QTest::newRow("address that does not parse") << "10.0.0.300" << "1" << 100
                                                     << failed + "sACN target \"10.0.0.300\" is not an IPv4 address" << true;
        QTest::newRow("a name") << "stage-node" << "1" << 100
                                << failed + "sACN target \"stage-node\" is not an IPv4 address" << true;
        // The address is well formed but missing from the card table, so it gets another message
        // than eth0 in the next row, which does not parse as an address at all.
        QTest::newRow("interface not on this machine") << "Multicast via 10.9.9.9" << "1" << 100
                                                       << failed + "10.9.9.9 is not an address of this machine" << true;
        QTest::newRow("interface that is no address") << "Multicast via eth0" << "1" << 100
                                                      << failed + "\"eth0\" is not an IPv4 address" << true;
    }
    void sacn_apply()
    {
        QFETCH(QString, target);
        QFETCH(QString, universe);
        QFETCH(int, priority);
        QFETCH(QString, line);
        QFETCH(bool, is_error);
        fields.choose_sacn(*config, target, universe, priority);
        QCOMPARE(lines, Lines({{line, is_error}}));
        QVERIFY(sockets->datagrams.empty()); // an apply sends nothing; a bad one opens nothing
        // A refused row must fail before a socket is created, so the count tells a check made in
        // advance from an error met while opening.
        QCOMPARE(sockets->created, is_error ? 0 : 1);
        QCOMPARE(bool(control->driver()), !is_error);
        // A refused row has no driver and therefore no datagram, and calling back() on the empty
        // list below would be undefined.
        if (is_error)
            return;
        control->all_on();
        // Byte 108 of an sACN data packet is its priority. The frame has to carry the value that
        // was applied, not just the log line.
        QCOMPARE(int(sockets->datagrams.back()[108]), priority);
    }

    void sacn_packets_carry_this_machines_identity()
    {
        FakeHostInfo host;
        // host lives on the stack, so the shared pointer gets a deleter that does nothing; the
        // default one would try to free it.
        platform.host_info = std::shared_ptr<HostInfo>(&host, [](HostInfo*) {});
        platform.source_cid = [] { return std::array<std::uint8_t, 16>{0xde, 0xad, 0xbe, 0xef}; };
        fields.choose_sacn(*config, "Multicast", "1");
        control->all_on();
        const auto& packet = sockets->datagrams.back();
        // The sender's CID starts at byte 22 of the packet. Its first four bytes are enough to
        // recognise the one given above.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(packet.data() + 22), 4), QByteArray::fromHex("deadbeef"));
        // The source name starts at byte 44 and is padded with zeros. QByteArray reads up to the
        // first zero, so the comparison covers the whole name, with the host's name in brackets.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(packet.data() + 44)), QByteArray("ZELQO DMX Tester (stage-laptop)"));
    }

    // Each way of leaving a universe tells its receivers: three Stream_Terminated packets for it,
    // and no packet for it after them.
    void leaving_the_sacn_universe_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another category") << "category";
        QTest::newRow("another target") << "target";
        QTest::newRow("another universe by a step") << "step";
        QTest::newRow("the window closed") << "closed";
    }
    void leaving_the_sacn_universe()
    {
        QFETCH(QString, how);
        fields.choose_sacn(*config, "Multicast", "1");
        control->all_on();
        if (how == "category") {
            fields.choose_artnet(*config, "127.0.0.1", "1");
        } else if (how == "target") {
            fields.choose_sacn(*config, "10.0.0.5", "1");
        } else if (how == "step") {
            fields.sacn_universe = "2";
            config->on_sacn_universe_change();
        } else {
            // Destroying the control takes its driver along, and that alone must be enough to send
            // the three closing packets.
            control.reset();
        }
        std::vector<int> options;
        // hosts and datagrams run in parallel, one entry each per packet. Filtering by the group
        // of universe 1 drops what goes to the new output, so any late frame to the old group
        // would show in this list.
        for (std::size_t i = 0; i < sockets->datagrams.size(); ++i)
            if (sockets->hosts[i] == "239.255.0.1")
                options.push_back(sockets->datagrams[i][112]);
        // Byte 112 holds the option flags, with 0x40 for Stream_Terminated. The leading 0 is the
        // frame all_on sent; the three closing packets must follow it and be the last.
        QCOMPARE(options, (std::vector<int>{0, 0x40, 0x40, 0x40}));
        if (how == "step") {
            // At once on the new universe, with its line.
            QCOMPARE(sockets->hosts.back(), QString("239.255.0.2"));
            // No all_on came after the step, so the level 255 shows that the look already up is
            // sent again on the new universe.
            QCOMPARE(int(sockets->datagrams.back()[126]), 255);
            QCOMPARE(lines.last(), std::make_pair(QString("sACN enabled on multicast 239.255.0.2 (Universe 2)"), false));
        }
    }

    void a_step_that_keeps_the_universe_sends_nothing()
    {
        fields.choose_sacn(*config, "Multicast", "5");
        // The blank makes the text differ but it still reads as 5. The comparison has to be
        // between universes and not between texts, or receivers would be told of an end that is
        // none.
        fields.sacn_universe = " 5";
        config->on_sacn_universe_change();
        // A text that cannot be read during a step is passed over without a line or a change of
        // output, whereas an apply would report it.
        fields.sacn_universe = "x";
        config->on_sacn_universe_change();
        QVERIFY(sockets->datagrams.empty());
        QCOMPARE(lines.size(), 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOutputConfig)
#include "test_output_config.moc"
