// Finding Art-Net nodes: ArtPoll and the tester's own ArtPollReply as literal bytes, replies read
// defensively (a table of good and bad ones), the node list on a test clock (a node appearing,
// renamed, gone silent; strangers, floods and the tester's own answer left out), a node's entry
// chosen as the target, and one real poll answered on loopback.

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include "monitor/ArtNetDiscovery.h"
#include "output/OutputConfig.h"
#include "core/Ipv4.h"
#include "protocol/ArtNetPoll.h"
#include "support/ArtPollReplies.h"
#include "support/FakeMachine.h"
#include "platform/UdpSocket.h"
#include "support/TypedFields.h"

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Q_DECLARE_METATYPE(Reply)

class TestArtNetDiscovery : public QObject {
    Q_OBJECT

    std::shared_ptr<ListenerLog> listener;
    std::shared_ptr<FakeInterfaces> cards;
    Platform platform;
    std::shared_ptr<FakeClock> clock;
    QStringList found;
    int changes = 0;

    std::unique_ptr<ArtNetDiscovery> discovery()
    {
        auto made = std::make_unique<ArtNetDiscovery>(platform);
        made->on_node_found = [this](const FoundNode& node) { found << node_description(node); };
        made->on_nodes_changed = [this] { ++changes; };
        return made;
    }

    void answer(std::uint32_t sender, const Bytes& datagram) { listener->current->on_datagram(sender, datagram); }

private slots:
    void init()
    {
        FakeMachine machine;
        machine.clock = clock = std::make_shared<FakeClock>();
        listener = machine.listener;
        cards = machine.cards;
        cards->table = {{"lo", 0x7F000001, 0xFF000000, true}, {"eth0", 0x02000001, 0xFF000000}, {"eth1", 0xC0A80114, 0xFFFFFF00}};
        platform = machine.platform();
        found.clear();
        changes = 0;
    }

    void art_poll_bytes() { QCOMPARE(encode_artpoll(), (Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x20, 0, 14, 0, 0})); }

    void our_own_reply_bytes()
    {
        const Bytes reply = encode_artpollreply(0x02000001);
        QCOMPARE(int(reply.size()), 239);
        QCOMPARE(Bytes(reply.begin(), reply.begin() + 18),
                 (Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x21, 2, 0, 0, 1, 0x36, 0x19, 1, 0}));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(reply.data() + 26)), QByteArray("ZELQO DMX Tester"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(reply.data() + 44)), QByteArray("ZELQO DMX Tester"));
        QCOMPARE(int(reply[173]), 0); // no DMX ports of its own
        QCOMPARE(int(reply[200]), 1); // a controller
    }

    // Each direction from its own fields: where a controller sends (output ports, SwOut) and what
    // a node sends (input ports that are not disabled, SwIn).
    void replies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QList<int>>("takes");
        QTest::addColumn<QList<int>>("sends");
        QTest::addColumn<QString>("short_name");
        Reply one;
        QTest::newRow("one port") << one << true << QList<int>{1} << QList<int>{} << "Stage Left Node";
        Reply four = one;
        four.ports = 4;
        QTest::newRow("four ports") << four << true << QList<int>{1, 2, 3, 4} << QList<int>{} << "Stage Left Node";
        Reply switches = four;
        switches.net = 1;
        switches.sub_net = 2;
        switches.sw_out = {5, 6, 0x17, 8}; // only the low nibble counts
        QTest::newRow("Net 1, Sub-Net 2") << switches << true << QList<int>{0x125 + 1, 0x126 + 1, 0x127 + 1, 0x128 + 1}
                                          << QList<int>{} << "Stage Left Node";
        Reply inputs = four;
        inputs.types = {0x80, 0x40, 0x80, 0x00}; // input only, and nothing
        inputs.sw_in = {9, 4, 9, 9};
        QTest::newRow("an input port among outputs") << inputs << true << QList<int>{1, 3} << QList<int>{5} << "Stage Left Node";
        Reply disabled = inputs;
        disabled.good_input = {0, 0x08, 0, 0}; // its input disabled
        QTest::newRow("a disabled input sends nothing") << disabled << true << QList<int>{1, 3} << QList<int>{} << "Stage Left Node";
        // OLA's node, as olad answers with universe 2 patched to its first input port: four
        // ports, each both ways, the other three inputs disabled, every output unpatched at 0.
        Reply ola = four;
        ola.types = {0xC0, 0xC0, 0xC0, 0xC0};
        ola.good_input = {0x00, 0x08, 0x08, 0x08};
        ola.sw_in = {1, 0, 0, 0};
        ola.sw_out = {0, 0, 0, 0};
        QTest::newRow("OLA: sends universe 2, outputs unpatched") << ola << true << QList<int>{1} << QList<int>{2} << "Stage Left Node";
        Reply ola_sub = ola; // OLA's SwIn carries its Sub-Net in the high nibble too
        ola_sub.sub_net = 1;
        ola_sub.sw_in = {0x13, 0x10, 0x10, 0x10};
        ola_sub.sw_out = {0x10, 0x10, 0x10, 0x10};
        QTest::newRow("OLA on Sub-Net 1") << ola_sub << true << QList<int>{0x11} << QList<int>{0x14} << "Stage Left Node";
        Reply fewer = four;
        fewer.ports = 2; // the other two entries are no ports
        fewer.types = {0xC0, 0xC0, 0xC0, 0xC0};
        fewer.sw_in = {7, 8, 9, 10};
        QTest::newRow("only the ports that exist") << fewer << true << QList<int>{1, 2} << QList<int>{8, 9} << "Stage Left Node";
        Reply no_nul = one;
        no_nul.short_name = QByteArray(18, 'N');
        QTest::newRow("a name without its NUL") << no_nul << true << QList<int>{1} << QList<int>{} << QString(18, 'N');
        Reply control = one;
        control.short_name = "Node\x01<b>\x1b[31m";
        QTest::newRow("control characters left out, markup as text") << control << true << QList<int>{1} << QList<int>{} << "Node<b>[31m";
        Reply short_packet = one;
        short_packet.size = 206;
        QTest::newRow("too short") << short_packet << false << QList<int>{} << QList<int>{} << "";
        Reply wrong_id = one;
        wrong_id.id = QByteArray("Art-Nat\0", 8);
        QTest::newRow("wrong ID") << wrong_id << false << QList<int>{} << QList<int>{} << "";
        Reply wrong_op = one;
        wrong_op.opcode = 0x5000;
        QTest::newRow("an ArtDmx") << wrong_op << false << QList<int>{} << QList<int>{} << "";
        Reply oversize = one;
        oversize.size = 1500;
        QTest::newRow("oversize") << oversize << false << QList<int>{} << QList<int>{} << "";
        Reply minimal = one;
        minimal.size = 207;
        QTest::newRow("an older, shorter reply") << minimal << true << QList<int>{1} << QList<int>{} << "Stage Left Node";
    }
    void replies()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, read);
        QFETCH(QList<int>, takes);
        QFETCH(QList<int>, sends);
        QFETCH(QString, short_name);
        const std::optional<ArtNode> node = parse_artpollreply(reply.bytes());
        QCOMPARE(node.has_value(), read);
        if (!node)
            return;
        QCOMPARE(node_output_universes(*node), takes);
        QCOMPARE(node_input_universes(*node), sends);
        QCOMPARE(node->short_name, short_name);
        QCOMPARE(node->ip, std::uint32_t(0x0200000A));
        QCOMPARE(node->firmware, 0x0123);
        QCOMPARE(node->mac, (std::array<std::uint8_t, 6>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
        QCOMPARE(node->report, QString("#0001 [0042] Power On Tests successful"));
    }

    // What a node's status bytes say, in words: each port's direction with what it does, and
    // the node's own bits.
    void status_in_words()
    {
        Reply reply;
        reply.ports = 2;
        reply.types = {0x80, 0xC0, 0, 0};
        reply.good_output = {0x8A, 0x04, 0, 0};
        reply.good_input = {0, 0x8C, 0, 0};
        reply.status1 = 0x16;
        const std::optional<ArtNode> node = parse_artpollreply(reply.bytes());
        QVERIFY(node);
        QCOMPARE(port_status_words(node->ports[0]), QStringList{"output: sending DMX, merging (LTP)"});
        QCOMPARE(port_status_words(node->ports[1]),
                 (QStringList{"output: short on the DMX line", "input: data received, disabled, receive errors"}));
        QCOMPARE(node_status_words(*node), (QStringList{"RDM capable", "booted from ROM", "Port-Addresses set by the front panel"}));
    }

    // Polls every card's own broadcast, not loopback, at once and every 2.5 s.
    void polls_each_cards_broadcast()
    {
        auto nodes = discovery();
        nodes->start();
        QCOMPARE(listener->sent.size(), std::size_t(2));
        QCOMPARE(listener->sent[0].first, QString("2.255.255.255:6454"));
        QCOMPARE(listener->sent[1].first, QString("192.168.1.255:6454"));
        QCOMPARE(listener->sent[0].second, encode_artpoll());
        nodes->stop();
        QVERIFY(!listener->current);

        listener->sent.clear();
        nodes->start(0xC0A80114); // through one card
        QCOMPARE(listener->sent.size(), std::size_t(1));
        QCOMPARE(listener->sent[0].first, QString("192.168.1.255:6454"));
        QVERIFY_THROWS_EXCEPTION(DMXError, nodes->start(0x0A000009)); // no card of this machine

        listener->sent.clear();
        nodes->start(0x7F000001); // the loopback, named: a visualiser on this machine answers there
        QCOMPARE(listener->sent.size(), std::size_t(1));
        QCOMPARE(listener->sent[0].first, QString("127.255.255.255:6454"));
    }

    void a_node_appears_is_renamed_and_goes_silent()
    {
        auto nodes = discovery();
        nodes->start();
        Reply reply;
        reply.ports = 2;
        answer(0x0200000A, reply.bytes());
        answer(0x0200000A, reply.bytes()); // the same again: nothing new
        QCOMPARE(found, QStringList{"Stage Left Node (2.0.0.10), Universes 1 (Port-Address 0:0:0), 2 (Port-Address 0:0:1)"});
        QCOMPARE(changes, 1);
        QCOMPARE(node_entry(nodes->nodes()[0]), QString::fromUtf8("2.0.0.10 \u2014 Stage Left Node (1 at 0:0:0, 2 at 0:0:1)"));

        clock->advance(5s);
        reply.short_name = "Truss Node";
        answer(0x0200000A, reply.bytes());
        QCOMPARE(changes, 2);
        QCOMPARE(found.size(), 1); // logged once, when first found
        QCOMPARE(node_entry(nodes->nodes()[0]), QString::fromUtf8("2.0.0.10 \u2014 Truss Node (1 at 0:0:0, 2 at 0:0:1)"));

        clock->advance(9s);
        nodes->poll();
        QCOMPARE(nodes->nodes().size(), std::size_t(1)); // 9 s since its last answer
        clock->advance(1s);
        nodes->poll();
        QVERIFY(nodes->nodes().empty());
        QCOMPARE(changes, 3);
    }

    void strangers_floods_and_our_own_answer_are_left_out()
    {
        auto nodes = discovery();
        nodes->start();
        Reply reply;
        answer(0x0A000009, reply.bytes()); // from no network of this machine
        Reply ours;
        ours.style = ARTNET_STYLE_CONTROLLER;
        answer(0x02000001, ours.bytes()); // the tester's own answer to its own poll
        for (int i = 0; i < 1000; ++i)    // a flood of one node
            answer(0x0200000A, reply.bytes());
        for (std::uint32_t i = 0; i < 1000; ++i) // a flood of many
            answer(0x02010000 + i, reply.bytes());
        QCOMPARE(nodes->nodes().size(), MAX_NODES);
        QCOMPARE(nodes->nodes()[0].address, std::uint32_t(0x0200000A));
        for (const FoundNode& node : nodes->nodes()) // the stranger and the tester itself are none of them
            QVERIFY(node.address != 0x0A000009 && node.address != 0x02000001);
        QVERIFY(found.filter("10.0.0.9").isEmpty() && found.filter("2.0.0.1)").isEmpty());
    }

    // Polled itself, the tester answers the poller with its own reply, from the card on its network.
    void answers_a_poll()
    {
        auto nodes = discovery();
        nodes->start();
        listener->sent.clear();
        answer(0xC0A80163, encode_artpoll());
        QCOMPARE(listener->sent.size(), std::size_t(1));
        QCOMPARE(listener->sent[0].first, QString("192.168.1.99:6454"));
        QCOMPARE(listener->sent[0].second, encode_artpollreply(0xC0A80114));
    }

    // A node's entry chosen: frames go to the node, on the one universe it outputs.
    void a_chosen_node_is_the_target()
    {
        auto sockets = std::make_shared<SocketLog>();
        platform.open_datagram_socket = fake_socket_factory(sockets);
        QStringList lines;
        const LogSink log = [&](const QString& line, bool) { lines << line; };
        ChannelControl control(log);
        OutputConfig config(control, platform, log);
        TypedFields fields;
        fields.bind(config);
        int shown = 0;
        config.artnet_nodes_changed = [&] { ++shown; };
        config.find_nodes = true;
        fields.choose_artnet(config, "2.255.255.255 (eth0, 2.0.0.1/8)", "1");
        QCOMPARE(listener->opened, 1); // polling while Art-Net is chosen
        Reply reply;
        reply.sw_out = {6, 0, 0, 0};
        answer(0x0200000A, reply.bytes());
        QCOMPARE(shown, 1);
        QCOMPARE(config.artnet_node_entries(), QStringList{QString::fromUtf8("2.0.0.10 \u2014 Stage Left Node (7 at 0:0:6)")});

        QCOMPARE(config.node_universe(config.artnet_node_entries().first()), std::optional<int>(7));
        QCOMPARE(config.node_universe("2.0.0.10"), std::nullopt); // an address typed is no entry
        fields.artnet_target = config.artnet_node_entries().first();
        fields.artnet_universe = "7"; // what the entry brings into the box
        config.apply_driver_config();
        control.all_on();
        QCOMPARE(lines, (QStringList{"Art-Net enabled on 2.255.255.255 (Universe 1)",
                                     "Art-Net node found: Stage Left Node (2.0.0.10), Universe 7 (Port-Address 0:0:6)",
                                     "Art-Net enabled on 2.0.0.10 (Universe 7)", "ALL ON executed"}));
        QCOMPARE(sockets->hosts.back(), QString("2.0.0.10"));
        QCOMPARE(int(sockets->datagrams.back()[14]), 6);

        fields.choose_sacn(config, "Multicast", "1"); // nothing polled outside Art-Net
        QVERIFY(!listener->current);
        QVERIFY(config.artnet_node_entries().isEmpty());
    }

    // A frame to 255.255.255.255 goes out of every card that is up, naming it: a lighting network
    // without a default route still gets it.
    void the_limited_broadcast_leaves_by_every_card()
    {
        auto sockets = std::make_shared<SocketLog>();
        cards->table = {{"lo", 0x7F000001, 0xFF000000, true, true, 1}, {"eth0", 0x02000001, 0xFF000000, false, true, 2},
                        {"eth1", 0xC0A80114, 0xFFFFFF00, false, false, 3}, {"eth2", 0x0A000001, 0xFF000000, false, true, 4}};
        platform.open_datagram_socket = fake_socket_factory(sockets);
        QStringList lines;
        ChannelControl control([&](const QString& line, bool) { lines << line; });
        OutputConfig config(control, platform, [&](const QString& line, bool) { lines << line; });
        TypedFields fields;
        fields.bind(config);
        fields.choose_artnet(config, "255.255.255.255", "1");
        control.all_on();
        QCOMPARE(sockets->via, (std::vector<int>{2, 4}));
        QCOMPARE(sockets->hosts, (std::vector<QString>{"255.255.255.255", "255.255.255.255"}));

        cards->table.clear(); // no card up: the system's own answer
        sockets->send_error = "Network is unreachable";
        control.all_off();
        QCOMPARE(lines.mid(lines.size() - 2, 1), QStringList{"Error: Network is unreachable"});
    }

    // The real listener on loopback's own network (taken here for a card of the machine), with or
    // without another program that listened on Art-Net's port first. A node of the test hears the
    // poll on the broadcast address, and answers it in each of the ways nodes do.
    void real_polls_answered_on_loopback_data()
    {
        QTest::addColumn<bool>("other_first");
        QTest::addColumn<QString>("answer_to");
        QTest::addColumn<bool>("heard");
        QTest::newRow("port free: an answer to 6454") << false << "6454" << true;
        QTest::newRow("port free: a broadcast answer") << false << "broadcast" << true;
        QTest::newRow("other first: a broadcast answer") << true << "broadcast" << true;
        QTest::newRow("other first: an answer to the poll's own port") << true << "source" << true;
        QTest::newRow("other first: an answer to 6454 is the other's") << true << "6454" << false;
    }
    void real_polls_answered_on_loopback()
    {
        QFETCH(bool, other_first);
        QFETCH(QString, answer_to);
        QFETCH(bool, heard);
        QUdpSocket other; // a program that listens on every address, sharing the port, as Art-Net programs do
        if (other_first)
            QVERIFY(other.bind(QHostAddress::AnyIPv4, 6454, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        cards->table = {{"test", 0x7F000001, 0xFF000000}};
        platform.open_datagram_listener = open_udp_listener;
        auto nodes = discovery();
        nodes->start();
        QCOMPARE(nodes->port_shared(), other_first);

        QUdpSocket node; // hears broadcasts only, so it takes nothing from anyone
        QVERIFY(node.bind(QHostAddress(QStringLiteral("127.255.255.255")), 6454, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        nodes->poll();
        QVERIFY(node.waitForReadyRead(2000));
        const QNetworkDatagram poll = node.receiveDatagram();
        QCOMPARE(poll.data(), QByteArray::fromHex("4172742d4e6574000020000e0000"));

        Reply reply;
        reply.ip = 0x7F000001;
        const Bytes bytes = reply.bytes();
        const QHostAddress to = answer_to == "broadcast" ? QHostAddress(QStringLiteral("127.255.255.255")) : poll.senderAddress();
        const quint16 port = answer_to == "source" ? quint16(poll.senderPort()) : 6454;
        QUdpSocket answering;
        answering.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), to, port);
        if (heard) {
            QTRY_COMPARE(nodes->nodes().size(), std::size_t(1));
            QCOMPARE(found, QStringList{"Stage Left Node (127.0.0.1), Universe 1 (Port-Address 0:0:0)"});
        }
        if (other_first && answer_to != "source") { // the other program got the answer too
            bool got = false;
            while (!got && (other.hasPendingDatagrams() || other.waitForReadyRead(5000)))
                while (other.hasPendingDatagrams())
                    got |= other.receiveDatagram().data() == QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
            QVERIFY(got);
        }
        if (!heard) { // the system gave the one copy of the unicast answer to the other program
            QCoreApplication::processEvents();
            QVERIFY(nodes->nodes().empty());
        }
    }

    // Art-Net chosen in the window: another Art-Net program on the machine (a visualiser, OLA)
    // keeps receiving every frame sent to it, from the window and from anyone else, whether it
    // listened before the tester or starts while the tester polls.
    void another_program_keeps_its_frames_data()
    {
        QTest::addColumn<bool>("other_first");
        QTest::newRow("listening before the tester") << true;
        QTest::newRow("starting while the tester polls") << false;
    }
    void another_program_keeps_its_frames()
    {
        QFETCH(bool, other_first);
        cards->table = {{"test", 0x7F000001, 0xFF000000}};
        platform.open_datagram_listener = open_udp_listener;
        platform.open_datagram_socket = open_udp_socket;
        QStringList lines;
        const LogSink log = [&](const QString& line, bool) { lines << line; };
        QUdpSocket other;
        const auto listen = [&] {
            return other.bind(QHostAddress::AnyIPv4, 6454, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        };
        if (other_first)
            QVERIFY(listen());
        ChannelControl control(log);
        OutputConfig config(control, platform, log);
        TypedFields fields;
        fields.bind(config);
        config.find_nodes = true;
        fields.choose_artnet(config, "127.0.0.1", "1");
        if (!other_first)
            QVERIFY(listen()); // not locked out
        QCOMPARE(lines.contains(ARTNET_PORT_SHARED), other_first);

        QUdpSocket someone_else;
        for (int i = 0; i < 100; ++i) {
            control.send_dmx(0, i); // the window's frames
            someone_else.writeDatagram(QByteArray("Art-Net\0\0\x50", 10), QHostAddress::LocalHost, 6454);
        }
        int frames = 0, others = 0;
        while (other.waitForReadyRead(300) || other.hasPendingDatagrams()) {
            while (other.hasPendingDatagrams()) {
                const QByteArray data = other.receiveDatagram().data();
                frames += data.size() == 530 ? 1 : 0;
                others += data.size() == 10 ? 1 : 0;
            }
        }
        QCOMPARE(frames, 100);
        QCOMPARE(others, 100);
        config.shut_down();
    }

    // Where another program was first, the tester says so once, however often Art-Net is chosen.
    void a_shared_port_is_said_once()
    {
        listener->port_shared = true;
        QStringList lines;
        const LogSink log = [&](const QString& line, bool) { lines << line; };
        platform.open_datagram_socket = fake_socket_factory(std::make_shared<SocketLog>());
        ChannelControl control(log);
        OutputConfig config(control, platform, log);
        TypedFields fields;
        fields.bind(config);
        config.find_nodes = true;
        fields.choose_artnet(config, "2.255.255.255", "1");
        fields.choose_sacn(config, "Multicast", "1");
        fields.choose_artnet(config, "2.255.255.255", "1");
        QCOMPARE(lines.count(ARTNET_PORT_SHARED), 1);
        QCOMPARE(listener->broadcasts, (std::vector<std::uint32_t>{0x02FFFFFF, 0xC0A801FF})); // each card's own
    }
};

QTEST_GUILESS_MAIN(TestArtNetDiscovery)
#include "test_artnet_discovery.moc"
