// The monitor on the network: which port and groups it listens on, what it makes of the packets
// that arrive (through the listener seam, and once through real sockets on 127.0.0.1), its sources'
// lines and time-outs on the test clock, and the universes that sources and nodes announce.

#include <QFile>
#include <QtTest>

#include "monitor/Monitor.h"
#include "protocol/ArtNetPoll.h"
#include "protocol/SacnDiscovery.h"
#include "protocol/UniverseIdPattern.h"
#include "platform/DatagramListener.h"
#include "platform/UdpPortHolders.h"
#include "platform/UdpSocket.h"
#include "support/ArtPollReplies.h"
#include "support/FakeMachine.h"

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Line = std::pair<QString, bool>;

namespace {

constexpr std::uint32_t ETH0 = 0x0A000002, WLAN0 = 0xC0A80122, CONSOLE = 0x0A000005, NODE = 0x0A000009;

SacnSource console_a()
{
    SacnSource source;
    source.cid.fill(0xA1);
    source.name = "Console A";
    return source;
}

Bytes sacn_frame(int universe, std::uint8_t sequence, std::uint8_t level, std::uint8_t options = 0)
{
    SacnPacket packet(console_a(), 100);
    Bytes levels(CHANNELS, 0);
    levels[0] = level;
    const auto& bytes = packet.encode(universe, sequence, options, levels);
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

class TestMonitorNetwork : public QObject {
    Q_OBJECT

    std::shared_ptr<ListenerLog> listener;
    std::shared_ptr<FakeInterfaces> interfaces;
    Platform platform;
    QList<Line> lines;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<Monitor> monitor;

    void hand_in(std::uint32_t sender, const Bytes& datagram)
    {
        QVERIFY(listener->current);
        listener->current->on_datagram(sender, datagram);
    }

private slots:
    void init()
    {
        FakeMachine machine;
        machine.clock = clock = std::make_shared<FakeClock>();
        listener = machine.listener;
        interfaces = machine.cards;
        interfaces->table = {{"lo", 0x7F000001, 0xFF000000, true}, {"eth0", ETH0, 0xFFFFFF00}, {"wlan0", WLAN0, 0xFFFFFF00},
                             {"eth1", 0x0A0A0001, 0xFFFF0000, false, false}};
        platform = machine.platform();
        lines.clear();
        monitor = std::make_unique<Monitor>(platform, [this](const QString& text, bool warning) { lines.append({text, warning}); });
    }
    void cleanup() { monitor.reset(); }

    void sacn_listens_on_its_groups_data()
    {
        QTest::addColumn<std::optional<std::uint32_t>>("via");
        QTest::addColumn<std::vector<std::uint32_t>>("cards");
        QTest::newRow("every card that is up") << std::optional<std::uint32_t>() << std::vector<std::uint32_t>{0x7F000001, ETH0, WLAN0};
        QTest::newRow("the card named") << std::optional<std::uint32_t>(WLAN0) << std::vector<std::uint32_t>{WLAN0};
    }
    void sacn_listens_on_its_groups()
    {
        QFETCH(std::optional<std::uint32_t>, via);
        QFETCH(std::vector<std::uint32_t>, cards);
        monitor->start(MonitorProtocol::Sacn, 258, via);
        QCOMPARE(int(listener->port), 5568);
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF0102, 0xEFFFFAD6})); // 239.255.1.2, 239.255.250.214
        QCOMPARE(listener->group_cards, cards);
        QVERIFY(monitor->active());
    }

    void what_cannot_be_listened_to_is_refused()
    {
        QVERIFY_THROWS_EXCEPTION(DMXError, monitor->start(MonitorProtocol::Sacn, 1, 0x0B000001)); // no card of ours
        // A card of ours that is down is named as such, not denied.
        try {
            monitor->start(MonitorProtocol::Sacn, 1, 0x0A0A0001);
            QFAIL("a card that is down was listened through");
        } catch (const DMXError& error) {
            QCOMPARE(error.message(), QString("10.10.0.1 is the address of eth1, which is down"));
        }
        try {
            monitor->start(MonitorProtocol::ArtNet, 1, 0x0A0A0001);
            QFAIL("a card that is down was listened through");
        } catch (const DMXError& error) {
            QCOMPARE(error.message(), QString("10.10.0.1 is the address of eth1, which is down"));
        }
        QVERIFY_THROWS_EXCEPTION(DMXError, monitor->start(MonitorProtocol::Sacn, 64000));
        QVERIFY_THROWS_EXCEPTION(DMXError, monitor->start(MonitorProtocol::ArtNet, 32769));
        listener->join_error = "No such device";
        QVERIFY_THROWS_EXCEPTION(DMXError, monitor->start(MonitorProtocol::Sacn, 1));
        QVERIFY(!listener->current); // nothing left listening
        QVERIFY(!monitor->active());
    }

    // Levels of the chosen universe only, from valid frames only; the source named once when it
    // comes and when it goes.
    void sacn_levels_and_source_lines()
    {
        monitor->start(MonitorProtocol::Sacn, 1);
        int level_changes = 0;
        monitor->levels_changed = [&] { ++level_changes; };
        hand_in(CONSOLE, sacn_frame(1, 1, 200));
        hand_in(CONSOLE, sacn_frame(2, 2, 99));                  // another universe
        Bytes cut_short = sacn_frame(1, 3, 99);
        cut_short.resize(300);
        hand_in(CONSOLE, cut_short);
        QCOMPARE(int(monitor->levels()[0]), 200);
        QCOMPARE(level_changes, 1);
        QCOMPARE(monitor->frames(), 1);
        // A stream's end is no frame; the same source back is found again.
        hand_in(CONSOLE, sacn_frame(1, 4, 0, SACN_STREAM_TERMINATED));
        QCOMPARE(monitor->frames(), 1);
        QCOMPARE(int(monitor->levels()[0]), 0);
        lines.clear();
        hand_in(CONSOLE, sacn_frame(1, 5, 200));
        QCOMPARE(int(monitor->sources().size()), 1);
        clock->advance(2400ms);
        monitor->tick();
        QCOMPARE(int(monitor->sources().size()), 1);
        clock->advance(100ms);
        monitor->tick();
        QVERIFY(monitor->sources().empty());
        QCOMPARE(int(monitor->levels()[0]), 0);
        QCOMPARE(lines, (QList<Line>{{"sACN source found: Console A (10.0.0.5) priority 100", false},
                                     {"sACN source lost: Console A (10.0.0.5) (no data for 2.5 s)", true}}));
    }

    // Every universe of a set has its own merge, sources and levels; the one shown is a choice;
    // lines of one universe name it; the ID pattern names what each universe carries.
    void a_set_is_merged_universe_by_universe()
    {
        monitor->start(MonitorProtocol::Sacn, UniverseSet::read("3,1-2", 1, 63999, "--sacn"));
        QCOMPARE(listener->groups, (std::vector<std::uint32_t>{0xEFFF0001, 0xEFFF0002, 0xEFFF0003, 0xEFFFFAD6}));
        QCOMPARE(monitor->universe(), 1);
        std::vector<int> changed;
        int shown_changes = 0;
        monitor->universe_levels_changed = [&](int universe) { changed.push_back(universe); };
        monitor->levels_changed = [&] { ++shown_changes; };
        hand_in(CONSOLE, sacn_frame(1, 1, 200));
        const auto crossed = universe_id_levels(2);
        SacnPacket packet(console_a(), 100);
        const auto& bytes = packet.encode(3, 1, 0, std::vector<std::uint8_t>(crossed.begin(), crossed.end()));
        hand_in(CONSOLE, Bytes(bytes.begin(), bytes.end()));
        hand_in(CONSOLE, sacn_frame(4, 1, 99)); // not monitored
        QCOMPARE(changed, (std::vector<int>{1, 3}));
        QCOMPARE(shown_changes, 1);
        QCOMPARE(int(monitor->levels_of(1)[0]), 200);
        QVERIFY(monitor->levels_of(3) == crossed);
        QVERIFY(monitor->sources_of(2).empty());
        QCOMPARE(monitor->frames(), 2);
        QCOMPARE(lines, (QList<Line>{{"Universe 1: sACN source found: Console A (10.0.0.5) priority 100", false},
                                     {"Universe 3: sACN source found: Console A (10.0.0.5) priority 100", false},
                                     {"Universe 3 carries the frames of universe 2", true}}));
        hand_in(CONSOLE, Bytes(bytes.begin(), bytes.end())); // the same again: said once
        QCOMPARE(lines.size(), 3);
        QCOMPARE(monitor->identity_lines(), (QStringList{"Universe 1: frames that are not the ID pattern",
                                                         "Universe 2: nothing arrives",
                                                         "Universe 3 carries the frames of universe 2"}));
        QCOMPARE(monitor->watch_of(3)->identity, std::optional<UniverseId>(UniverseId{2, true}));
        QVERIFY(!monitor->watch_of(4));

        // Shown: the faders' levels and sources are universe 3's.
        monitor->show_universe(3);
        QCOMPARE(monitor->universe(), 3);
        QCOMPARE(shown_changes, 2);
        QVERIFY(monitor->levels() == crossed);
        monitor->show_universe(4); // not monitored: nothing moves
        QCOMPARE(monitor->universe(), 3);

        // Levels that change are marked as moving for a while; a first frame is no change.
        QVERIFY(!monitor->moving(1, clock->now()));
        hand_in(CONSOLE, sacn_frame(1, 2, 201));
        QVERIFY(monitor->moving(1, clock->now()));
        for (std::uint8_t sequence = 3; sequence < 7; ++sequence) { // the same look, on and on
            clock->advance(1s);
            hand_in(CONSOLE, sacn_frame(1, sequence, 201));
        }
        QVERIFY(!monitor->moving(1, clock->now()));
        QVERIFY(!monitor->moving(3, clock->now()));
    }

    // Where the system joins no more groups, those joined are heard, the rest marked and said once
    // with the remedy; the discovery group goes first.
    void the_join_limit_is_said_and_its_universes_marked()
    {
        listener->group_limit = 20;
        monitor->start(MonitorProtocol::Sacn, UniverseSet::read("1-30", 1, 63999, "--sacn"));
        QCOMPARE(listener->groups.size(), std::size_t(20));
        QCOMPARE(listener->groups.back(), sacn_multicast_group(20));
        QCOMPARE(monitor->unjoined().text(), QString("21-30"));
        QVERIFY(monitor->watch_of(30)->unjoined);
        QVERIFY(!monitor->watch_of(20)->unjoined);
        QCOMPARE(*monitor->group_limit_text(),
                 QString("The system joined 20 multicast groups and refused more (Linux allows 20 by default): universes "
                         "21-30 are not heard. Raise the limit with sysctl -w net.ipv4.igmp_max_memberships=40, or monitor "
                         "fewer at once"));
        // One universe under the limit says nothing of it.
        monitor->start(MonitorProtocol::Sacn, 7);
        QVERIFY(!monitor->group_limit_text());
        listener->group_limit = 0;
        QVERIFY_THROWS_EXCEPTION(DMXError, monitor->start(MonitorProtocol::Sacn, UniverseSet::read("1-3", 1, 63999, "--sacn")));
        QVERIFY(!listener->current);
    }

    // Art-Net: each universe of the set is an output port of the tester's replies (one reply per
    // port, bound by index), and each is merged on its own.
    void an_artnet_set_is_announced_and_merged()
    {
        monitor->start(MonitorProtocol::ArtNet, UniverseSet::read("5-6", 1, 32768, "--artnet"));
        hand_in(NODE, encode_artpoll());
        QList<int> announced;
        QList<int> binds;
        for (const auto& [to, bytes] : listener->sent)
            if (to == "10.0.0.9:6454")
                if (const std::optional<ArtNode> tester = parse_artpollreply(bytes)) {
                    announced += node_output_universes(*tester);
                    binds << bytes[211];
                    QCOMPARE(Bytes(bytes.begin() + 207, bytes.begin() + 211), (Bytes{10, 0, 0, 2}));
                }
        QCOMPARE(announced, (QList<int>{5, 6}));
        QCOMPARE(binds, (QList<int>{1, 2}));
        Bytes levels(CHANNELS, 0);
        levels[2] = 77;
        hand_in(CONSOLE, encode_artdmx(5, levels));
        levels[2] = 10;
        hand_in(CONSOLE, encode_artdmx(6, levels));
        QCOMPARE(int(monitor->levels_of(5)[2]), 77);
        QCOMPARE(int(monitor->levels_of(6)[2]), 10);
        QCOMPARE(lines, (QList<Line>{{"Universe 5: Art-Net source found: 10.0.0.5", false},
                                     {"Universe 6: Art-Net source found: 10.0.0.5", false}}));
    }

    // Sources announce their universes every 10 s; a source silent for three announcements is
    // forgotten.
    void universes_that_sources_announce()
    {
        monitor->start(MonitorProtocol::Sacn, 1);
        int changes = 0;
        monitor->universes_changed = [&] { ++changes; };
        for (const Bytes& page : encode_sacn_discovery(console_a(), {5, 1, 700}))
            hand_in(CONSOLE, page);
        QCOMPARE(monitor->universes(), (std::vector<AnnouncedUniverse>{{1, {"Console A"}}, {5, {"Console A"}}, {700, {"Console A"}}}));
        QCOMPARE(changes, 1);
        for (const Bytes& page : encode_sacn_discovery(console_a(), {5, 1, 700}))
            hand_in(CONSOLE, page);
        QCOMPARE(changes, 1); // the same list again
        clock->advance(30s);
        monitor->tick();
        QVERIFY(monitor->universes().empty());
        QCOMPARE(changes, 2);
    }

    // Art-Net: the universes a node sends (its enabled inputs, not its unpatched outputs) and those
    // heard in ArtDmx, named by the node where it gave a name; a sender silent for 10 s goes.
    void artnet_universes_that_are_sent()
    {
        monitor->start(MonitorProtocol::ArtNet, 1);
        Reply desk; // OLA's node with universe 2 patched to its first input
        desk.ip = NODE;
        desk.ports = 4;
        desk.short_name = "Desk Node";
        desk.types = {0xC0, 0xC0, 0xC0, 0xC0};
        desk.good_input = {0x00, 0x08, 0x08, 0x08};
        desk.sw_in = {1, 0, 0, 0};
        desk.sw_out = {0, 0, 0, 0};
        hand_in(NODE, desk.bytes());
        QCOMPARE(monitor->universes(), (std::vector<AnnouncedUniverse>{{2, {"Desk Node"}}}));

        int changes = 0;
        monitor->universes_changed = [&] { ++changes; };
        hand_in(NODE, encode_artdmx(2, Bytes(CHANNELS, 0)));
        hand_in(CONSOLE, encode_artdmx(7, Bytes(CHANNELS, 0)));
        hand_in(CONSOLE, encode_artdmx(7, Bytes(CHANNELS, 0)));
        QCOMPARE(changes, 2); // each sender of a universe once
        QCOMPARE(monitor->universes(), (std::vector<AnnouncedUniverse>{{2, {"Desk Node"}}, {7, {"10.0.0.5"}}}));
        for (int second = 0; second < 10; ++second) { // the node answers each poll meanwhile
            clock->advance(1s);
            hand_in(NODE, desk.bytes());
        }
        monitor->tick();
        QCOMPARE(monitor->universes(), (std::vector<AnnouncedUniverse>{{2, {"Desk Node"}}}));
    }

    // Art-Net: heard through node discovery, whose reply now announces the monitored universe as
    // an output port; ArtDmx of other universes changes nothing.
    // Nothing heard for a while, and another program holds the port too: said once, with the remedy.
    void a_port_taken_by_another_program_is_said_once_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("holders"); // -1: the system cannot tell
        QTest::addColumn<bool>("heard");
        QTest::addColumn<QString>("said");
        const QString artnet = "Nothing heard yet, and another program on this machine listens on UDP port 6454 too: frames "
                               "sent to this machine's own address may go to it instead. Close that program, or have the "
                               "sender send to a broadcast address";
        const QString sacn = "Nothing heard yet, and another program on this machine listens on UDP port 5568 too: frames "
                             "sent to this machine's own address may go to it instead. Close that program, or have the "
                             "sender send to the universe's multicast group";
        QTest::newRow("Art-Net, another holder") << int(MonitorProtocol::ArtNet) << 1 << false << artnet;
        QTest::newRow("sACN, another holder") << int(MonitorProtocol::Sacn) << 2 << false << sacn;
        QTest::newRow("no other holder") << int(MonitorProtocol::ArtNet) << 0 << false << QString();
        QTest::newRow("cannot tell") << int(MonitorProtocol::ArtNet) << -1 << false << QString();
        QTest::newRow("frames heard") << int(MonitorProtocol::Sacn) << 1 << true << QString();
    }
    void a_port_taken_by_another_program_is_said_once()
    {
        QFETCH(int, protocol);
        QFETCH(int, holders);
        QFETCH(bool, heard);
        QFETCH(QString, said);
        std::vector<std::uint16_t> asked;
        platform.other_udp_port_holders = [&](std::uint16_t port) {
            asked.push_back(port);
            return holders < 0 ? std::nullopt : std::optional<int>(holders);
        };
        monitor->start(MonitorProtocol(protocol), 1);
        if (heard)
            hand_in(CONSOLE, sacn_frame(1, 1, 9));
        lines.clear();
        clock->advance(2s);
        monitor->tick();
        QVERIFY(asked.empty()); // not yet: a moment of silence is no sign
        for (int tick = 0; tick < 4; ++tick) {
            clock->advance(1s);
            monitor->tick();
        }
        QList<Line> port_lines; // a source heard and then lost has lines of its own
        for (const Line& line : lines)
            if (line.first.startsWith("Nothing heard yet"))
                port_lines << line;
        QCOMPARE(port_lines, said.isEmpty() ? QList<Line>{} : QList<Line>{Line(said, true)});
        QCOMPARE(asked.empty(), heard);
    }

    void artnet_through_discovery()
    {
        monitor->start(MonitorProtocol::ArtNet, 5);
        QCOMPARE(int(listener->port), 6454);
        hand_in(NODE, encode_artpoll());
        const auto reply = std::find_if(listener->sent.begin(), listener->sent.end(), [](const auto& sent) {
            return sent.first == "10.0.0.9:6454";
        });
        QVERIFY(reply != listener->sent.end());
        const std::optional<ArtNode> tester = parse_artpollreply(reply->second);
        QVERIFY(tester);
        QCOMPARE(node_output_universes(*tester), QList<int>{5});

        Bytes levels(CHANNELS, 0);
        levels[2] = 77;
        hand_in(CONSOLE, encode_artdmx(5, levels));
        levels[2] = 10;
        hand_in(CONSOLE, encode_artdmx(6, levels));
        QCOMPARE(int(monitor->levels()[2]), 77);
        QCOMPARE(lines.first(), Line("Art-Net source found: 10.0.0.5", false));
        monitor->stop();
        QVERIFY(!listener->current);
    }
};

// Real sockets on 127.0.0.1: a unicast sACN frame to the monitor's port reaches its levels.
class TestMonitorOnLoopback : public QObject {
    Q_OBJECT

private slots:
    void a_unicast_frame_reaches_the_levels()
    {
        auto interfaces = std::make_shared<FakeInterfaces>();
        interfaces->table = {{"lo", 0x7F000001, 0xFF000000, true}};
        Platform platform;
        platform.open_datagram_listener = open_udp_listener;
        platform.interfaces = interfaces;
        QStringList lines;
        Monitor monitor(platform, [&](const QString& text, bool) { lines << text; });
        try {
            monitor.start(MonitorProtocol::Sacn, 1, 0x7F000001);
        } catch (const DMXError& error) {
            QSKIP(qPrintable("this machine cannot listen for sACN on loopback: " + error.message()));
        }
        const std::unique_ptr<DatagramSocket> sender = open_udp_socket();
        sender->send_to(0x7F000001, SACN_PORT, sacn_frame(1, 1, 123));
        QTRY_COMPARE(int(monitor.levels()[0]), 123);
        QCOMPARE(lines, QStringList{"sACN source found: Console A (127.0.0.1) priority 100"});
    }

    // The system's own limit on groups (Linux: net.ipv4.igmp_max_memberships a socket): the groups
    // it joined are heard, the rest are marked, and a unicast frame of a marked universe still
    // arrives.
    void the_systems_group_limit_is_met()
    {
        QFile setting("/proc/sys/net/ipv4/igmp_max_memberships");
        if (!setting.open(QIODevice::ReadOnly))
            QSKIP("this system says no limit on multicast groups");
        const int limit = setting.readAll().trimmed().toInt();
        if (limit < 1 || limit >= 60)
            QSKIP("the group limit here is beyond the set tried");
        auto interfaces = std::make_shared<FakeInterfaces>();
        interfaces->table = {{"lo", 0x7F000001, 0xFF000000, true}};
        Platform platform;
        platform.open_datagram_listener = open_udp_listener;
        platform.interfaces = interfaces;
        Monitor monitor(platform, [](const QString&, bool) {});
        try {
            monitor.start(MonitorProtocol::Sacn, UniverseSet::read("1-60", 1, 63999, "--sacn"), 0x7F000001);
        } catch (const DMXError& error) {
            QSKIP(qPrintable("this machine cannot listen for sACN on loopback: " + error.message()));
        }
        if (monitor.port_shared())
            QSKIP("another program holds sACN's port: each group has a socket of its own here");
        QCOMPARE(monitor.unjoined().text(), QString("%1-60").arg(limit + 1));
        QVERIFY(monitor.group_limit_text()->contains("net.ipv4.igmp_max_memberships"));
        const std::unique_ptr<DatagramSocket> sender = open_udp_socket();
        sender->send_to(0x7F000001, SACN_PORT, sacn_frame(60, 1, 99));
        QTRY_COMPARE(int(monitor.levels_of(60)[0]), 99);
    }

    // An ArtDmx to 127.0.0.1:6454 reaches the levels (loopback's network taken for a card, as a
    // lighting network would be).
    void an_artdmx_reaches_the_levels()
    {
        auto interfaces = std::make_shared<FakeInterfaces>();
        interfaces->table = {{"lo", 0x7F000001, 0xFF000000, false}};
        Platform platform;
        platform.open_datagram_listener = open_udp_listener;
        platform.interfaces = interfaces;
        QStringList lines;
        Monitor monitor(platform, [&](const QString& text, bool) { lines << text; });
        monitor.start(MonitorProtocol::ArtNet, 3, 0x7F000001);
        Bytes levels(CHANNELS, 0);
        levels[9] = 77;
        const std::unique_ptr<DatagramSocket> sender = open_udp_socket();
        sender->send_to(0x7F000001, ARTNET_PORT, encode_artdmx(3, levels));
        QTRY_COMPARE(int(monitor.levels()[9]), 77);
        QCOMPARE(lines, QStringList{"Art-Net source found: 127.0.0.1"});
    }
};

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The system's own word on who holds a port: another process's socket counts, this program's own
// do not.
class TestPortHolders : public QObject {
    Q_OBJECT

    // A UDP socket bound to a free port of 127.0.0.1; its port, or 0.
    static std::uint16_t bind_loopback(int& fd)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

private slots:
    void another_process_holds_the_port()
    {
        int pipe_ends[2];
        QVERIFY(pipe(pipe_ends) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) { // binds a port of its own, says which, and waits to be ended
            int fd = -1;
            const std::uint16_t port = bind_loopback(fd);
            if (port == 0 || write(pipe_ends[1], &port, sizeof port) != sizeof port)
                _exit(1);
            pause();
            _exit(0);
        }
        close(pipe_ends[1]);
        std::uint16_t child_port = 0;
        const bool told = read(pipe_ends[0], &child_port, sizeof child_port) == sizeof child_port;
        close(pipe_ends[0]);
        const std::optional<int> theirs = other_udp_port_holders(child_port);
        kill(child, SIGKILL); // not a signal the test framework would catch in the child
        waitpid(child, nullptr, 0);
        QVERIFY(told);
        QCOMPARE(theirs, std::optional<int>(1));
        int own = -1;
        const std::uint16_t own_port = bind_loopback(own);
        QVERIFY(own_port != 0);
        QCOMPARE(other_udp_port_holders(own_port), std::optional<int>(0));
        close(own);
    }
};
#endif

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TestMonitorNetwork network;
    TestMonitorOnLoopback loopback;
    int failed = QTest::qExec(&network, argc, argv) | QTest::qExec(&loopback, argc, argv);
#ifdef Q_OS_LINUX
    TestPortHolders holders;
    failed |= QTest::qExec(&holders, argc, argv);
#endif
    return failed;
}

#include "test_monitor_network.moc"
