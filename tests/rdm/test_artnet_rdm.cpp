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
#include "support/ErrorText.h"
#include "support/FakeInterfaces.h"
#include "support/FakeSockets.h"
#include "support/RdmLineFakes.h"
#ifdef TESTER_DMX_HAS_OLAD
#include "support/OlaArtNetNode.h"
#endif

namespace {


QString network_namespace_problem; // set in main: why the real node cannot be tried

} // namespace

// Qt Test runs each slot on this one object, so fields a test changes would carry over to the
// next. init, which runs before each test function and each data row, rebuilds them all.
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
        log_ = std::make_shared<ListenerLog>();
        node_ = FakeArtNetNode{};
        // The lambda reaches the node through this object at the time of sending, so what a test
        // sets on node_ after init still takes effect.
        log_->on_send = [this](DatagramListener& listener, std::uint32_t to, std::span<const std::uint8_t> datagram) {
            node_.take(listener, to, datagram);
        };
        platform_ = Platform{};
        platform_.open_datagram_listener = fake_listener_factory(log_);
        auto interfaces = std::make_shared<FakeInterfaces>();
        interfaces->table = {{"eth0", 0x0A000002, 0xFFFFFF00, false}};
        platform_.interfaces = interfaces;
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
        // The first two cases must look like silence, because the answer is passed over before it
        // is read. The other two come from the right node and port, so the failure names what is
        // wrong with the bytes.
        switch (case_) {
        case 0: node_.answer_from = 0x0A000006; break;
        case 1: node_.port_address = PortAddress::from_bits(7); break; // the tester asks universe 1: Port-Address 0
        default:
            node_.replace = [case_](const RdmRequest& asked) -> std::optional<std::vector<std::uint8_t>> {
                // The answer starts out valid, so the damage done below is its only defect.
                std::vector<std::uint8_t> good = encode_rdm_response(asked, RdmResponseType::Ack, std::vector<std::uint8_t>{0, 1});
                if (case_ == 2) {
                    good.back() ^= 0x01;
                    return good;
                }
                // The 12 bytes kept here are the count that the expected words quote.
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
        // A machine that does not allow the namespace skips this test with the reason; it does not
        // fail it.
        if (!network_namespace_problem.isEmpty())
            QSKIP(qPrintable(network_namespace_problem));
        // Declared before the transport, so that it is destroyed after it: the node is still there
        // while the line closes.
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
        // 513 is one past the last slot of a universe. The expected words are a NACK reason, so
        // the value has to reach the responder and be refused there.
        QCOMPARE(error_of([&] { session.set_address(light, 513); }),
                 QStringLiteral("7a70:ffffff02 refused DMX_START_ADDRESS: Data out of range"));
        QCOMPARE(error_of([&] { session.read({0x7a70, 0x12345678}); }), QStringLiteral("7a70:12345678 did not answer DEVICE_INFO"));

        std::vector<RdmFixture> fixtures;
        for (const RdmUid uid : uids)
            fixtures.push_back(session.read(uid));
        const RdmPatch patch = rdm_patch(fixtures);
        QCOMPARE(int(patch.overlaps.size()), 1); // the light moved to 200: two fixtures at 1 are left
        QCOMPARE(patch.overlaps.front().text(), QStringLiteral("Dummy RDM Device (1–5) overlaps Dummy Adv Dimmer (1–12) on 1–5"));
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
