// RDM over Art-Net. On the fake node: the table of UIDs in several ArtTodData blocks, answers from
// another address or for another Port-Address passed over, and broken answers ending in words.
// Against OLA's own Art-Net node on a subnet made for the test (see OlaArtNetNode), its dummy
// responders behind it: discovery, a fixture read, a set read back, a NACK, and the patch.

#include <QtTest>

#include "platform/DatagramListener.h"
#include "platform/SystemNetworkInterfaces.h"
#include "rdm/ArtNetRdm.h"
#include "rdm/RdmPatch.h"
#include "rdm/RdmSession.h"
#include "protocol/ArtNetRdm.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/FakeMachine.h"
#include "support/RdmLineFakes.h"
#ifdef TESTER_DMX_HAS_OLAD
#include "support/OlaArtNetNode.h"
#endif

namespace {


QString network_namespace_problem; // set in main: why the real node cannot be tried

} // namespace

class TestArtNetRdm : public QObject {
    Q_OBJECT

    std::shared_ptr<ListenerLog> log_;
    FakeArtNetNode node_;
    Platform platform_;

    std::unique_ptr<RdmTransport> open_fake(int universe = 1)
    {
        return open_artnet_rdm(platform_, QStringLiteral("10.0.0.5"), universe);
    }

private slots:
    void init()
    {
        const FakeMachine machine;
        log_ = machine.listener;
        node_ = FakeArtNetNode{};
        log_->on_send = [this](DatagramListener& listener, std::uint32_t to, std::span<const std::uint8_t> datagram) {
            node_.take(listener, to, datagram);
        };
        machine.cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00, false}};
        platform_ = machine.platform();
    }

    // The packets byte for byte as Art-Net 4 lays them out, here for Port-Address 0x0123 (Net 1,
    // Sub-Net 2, Universe 3): Net at 21, Command at 22, Address (or AdCount) at 23.
    void packets_byte_for_byte()
    {
        using Bytes = std::vector<std::uint8_t>;
        const PortAddress to = PortAddress::from_bits(0x0123);
        const Bytes head = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
        const auto packet = [&](std::uint8_t opcode_high, Bytes rest) {
            Bytes bytes = head;
            bytes.insert(bytes.end(), {0x00, opcode_high, 0, 14});
            bytes.insert(bytes.end(), rest.begin(), rest.end());
            return bytes;
        };
        // ArtTodRequest: TodFull, AdCount 1, the first of 32 addresses.
        Bytes addresses(32, 0);
        addresses[0] = 0x23;
        Bytes request = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01};
        request.insert(request.end(), addresses.begin(), addresses.end());
        QCOMPARE(bytes_of(encode_art_tod_request(to)), bytes_of(packet(0x80, request)));
        // ArtTodControl: AtcFlush.
        QCOMPARE(bytes_of(encode_art_tod_flush(to)), bytes_of(packet(0x82, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x23})));
        // ArtRdm: RdmVer 1, ArProcess, the E1.20 packet without its start code.
        QCOMPARE(bytes_of(encode_art_rdm(to, Bytes{0xCC, 0x01, 0x18, 0xAA})),
                 bytes_of(packet(0x83, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x23, 0x01, 0x18, 0xAA})));

        // A node's ArtTodData: port 1, TodFull, 3 UIDs in all, block 0, two of them here.
        const Bytes tod = packet(0x81, {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x23, 0x00, 0x03, 0x00, 0x02,
                                        0x7A, 0x70, 0xFF, 0xFF, 0xFF, 0x00, 0x4C, 0x55, 0x00, 0x00, 0x00, 0x2A});
        const std::optional<ArtTodData> data = parse_art_tod_data(tod);
        QVERIFY(data);
        QCOMPARE(int(data->port_address.bits()), 0x0123);
        QCOMPARE(int(data->command_response), int(ARTNET_TOD_FULL));
        QCOMPARE(data->uid_total, 3);
        QCOMPARE(data->block, 0);
        QCOMPARE(data->uids, (std::vector<RdmUid>{{0x7a70, 0xffffff00}, {0x4c55, 0x0000002a}}));
        QVERIFY(!parse_art_tod_data(Bytes(tod.begin(), tod.end() - 1))); // a UID cut short
        QVERIFY(!parse_art_tod_data(packet(0x80, Bytes(16, 0))));        // another OpCode

        // An ArtRdm answer: the start code put back before the E1.20 packet.
        const std::optional<ArtRdmIn> in = parse_art_rdm(packet(0x83, {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x23, 0x01, 0x18}));
        QVERIFY(in);
        QCOMPARE(int(in->port_address.bits()), 0x0123);
        QCOMPARE(bytes_of(in->rdm), bytes_of(Bytes{0xCC, 0x01, 0x18}));
        QVERIFY(!parse_art_rdm(packet(0x83, Bytes(11, 0)))); // shorter than its header
    }

    void table_in_blocks()
    {
        // The devices run from 1000 to 1449. At 200 UIDs a block the table needs three blocks,
        // 200, 200 and 50, so a discovery that stopped at the first would return too few.
        for (std::uint32_t i = 0; i < 450; ++i)
            node_.responders.push_back({{0x7a70, 1000 + i}, QString()});
        node_.uids_per_block = 200;
        auto line = open_fake();
        const std::vector<RdmUid> uids = line->discover(true);
        QCOMPARE(int(uids.size()), 450);
        QVERIFY(std::is_sorted(uids.begin(), uids.end()));
        QCOMPARE(node_.flushes, 1);
        // Both counters belong to the node and are not reset in between: the full discovery makes
        // the one flush, and the two discoveries together make just one table request.
        line->discover(false);
        QCOMPARE(node_.tod_requests, 1);
    }

    // No table for the universe asked, where the node's port is a universe off (it counts from 0,
    // the tester from 1): said with the Port-Address the node reports.
    void a_table_a_universe_off_data()
    {
        QTest::addColumn<int>("node_bits");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the node one up") << 1 << 1
                                         << "Art-Net node 10.0.0.5, universe 1 sent no table of its RDM devices; the node reports "
                                            "Port-Address 0:0:1, which is universe 2 here";
        QTest::newRow("the node one down") << 0 << 2
                                           << "Art-Net node 10.0.0.5, universe 2 sent no table of its RDM devices; the node reports "
                                              "Port-Address 0:0:0, which is universe 1 here";
        QTest::newRow("far off: no guess") << 9 << 1 << "Art-Net node 10.0.0.5, universe 1 sent no table of its RDM devices";
    }
    void a_table_a_universe_off()
    {
        QFETCH(int, node_bits);
        QFETCH(int, asked);
        QFETCH(QString, failure);
        node_.port_address = PortAddress::from_bits(node_bits);
        node_.responders = {{{0x7a70, 0x10}, QStringLiteral("Par"), 1, 4}};
        auto line = open_artnet_rdm(platform_, QStringLiteral("10.0.0.5"), asked, std::chrono::milliseconds(300));
        QCOMPARE(error_of([&] { line->discover(true); }), failure);
    }

    void only_the_node_asked_counts_data()
    {
        QTest::addColumn<int>("case_");
        QTest::addColumn<QString>("failure");
        QTest::newRow("an answer from another address") << 0 << "7a70:00000010 did not answer DMX_START_ADDRESS";
        QTest::newRow("an answer for another Port-Address") << 1 << "7a70:00000010 did not answer DMX_START_ADDRESS";
        QTest::newRow("a wrong checksum") << 2 << "7a70:00000010 answered DMX_START_ADDRESS with a response with a wrong checksum";
        QTest::newRow("cut") << 3 << "7a70:00000010 answered DMX_START_ADDRESS with a response cut short (12 bytes)";
    }
    void only_the_node_asked_counts()
    {
        QFETCH(int, case_);
        QFETCH(QString, failure);
        node_.responders = {{{0x7a70, 0x10}, QStringLiteral("Par"), 1, 4}};
        switch (case_) {
        case 0: node_.answer_from = 0x0A000006; break;
        case 1: node_.port_address = PortAddress::from_bits(7); break; // the tester asks universe 1: Port-Address 0
        default:
            node_.replace = [case_](const RdmRequest& asked) -> std::optional<std::vector<std::uint8_t>> {
                std::vector<std::uint8_t> good = encode_rdm_response(asked, RdmResponseType::Ack, std::vector<std::uint8_t>{0, 1});
                if (case_ == 2) {
                    good.back() ^= 0x01;
                    return good;
                }
                return std::vector<std::uint8_t>(good.begin(), good.begin() + 12);
            };
        }
        auto line = open_fake();
        RdmSession session(*line);
        QCOMPARE(error_of([&] { session.get({0x7a70, 0x10}, rdm_pid::DMX_START_ADDRESS); }), failure);
    }

#ifdef TESTER_DMX_HAS_OLAD
    void through_olas_node()
    {
        if (!network_namespace_problem.isEmpty())
            QSKIP(qPrintable(network_namespace_problem));
        OlaArtNetNode olas;
        QVERIFY2(olas.start(), qPrintable(olas.why));
        Platform real;
        real.open_datagram_listener = open_udp_listener;
        real.interfaces = std::make_shared<SystemNetworkInterfaces>();
        auto line = open_artnet_rdm(real, QLatin1String(OlaArtNetNode::NODE), OlaArtNetNode::UNIVERSE);
        RdmSession session(*line);
        const std::vector<RdmUid> uids = session.discover(true);
        QCOMPARE(int(uids.size()), 6);
        QCOMPARE(uids.front(), (RdmUid{0x7a70, 0xffffff00}));
        QCOMPARE(session.discover(false), uids);

        const RdmUid light{0x7a70, 0xffffff02};
        QCOMPARE(session.read(light).label, QStringLiteral("Dummy Moving Light"));
        QCOMPARE(session.set_address(light, 200), 200);
        QCOMPARE(error_of([&] { session.set_address(light, 513); }),
                 QStringLiteral("7a70:ffffff02 refused DMX_START_ADDRESS: Data out of range"));
        QCOMPARE(error_of([&] { session.read({0x7a70, 0x12345678}); }), QStringLiteral("7a70:12345678 did not answer DEVICE_INFO"));

        std::vector<RdmFixture> fixtures;
        for (const RdmUid uid : uids)
            fixtures.push_back(session.read(uid));
        const RdmPatch patch = rdm_patch(fixtures);
        // The light moved to 200: two fixtures at 1 are left, and the dimmer's four sub-devices on
        // 1 to 4 (read through the node as through OLA itself) overlap both.
        QStringList overlaps;
        for (const RdmOverlap& overlap : patch.overlaps)
            overlaps << overlap.text();
        QCOMPARE(int(overlaps.size()), 9);
        QVERIFY(overlaps.contains(QStringLiteral("Dummy RDM Device (1–5) overlaps Dummy Adv Dimmer (1–12) on 1–5")));
        QVERIFY(overlaps.contains(QStringLiteral("Dummy Adv Dimmer (1–12) overlaps Dummy Dimmer, sub-device 4 (4) on 4")));
    }
#endif
};

// Written out because QTEST_GUILESS_MAIN leaves no place for a step before the application object
// is made.
int main(int argc, char* argv[])
{
    // Before any thread or socket: what the node adds to the network stays with this test.
#ifdef TESTER_DMX_HAS_OLAD
    network_namespace_problem = OlaArtNetNode::own_network_namespace();
#endif
    QCoreApplication app(argc, argv);
    TestArtNetRdm test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_artnet_rdm.moc"
