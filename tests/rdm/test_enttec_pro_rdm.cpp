// RDM through an Enttec Pro on the wire fake: the widget messages byte for byte, discovery by
// binary search through collisions (full, then incremental), sets read back, a responder that
// stays silent, and hostile answers that must end in words and never in a value.

#include <QtTest>

#include "rdm/EnttecProRdm.h"
#include "rdm/RdmSession.h"
#include "support/ErrorText.h"
#include "support/RdmLineFakes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The source of each request; it stands in the expected message below as 7F F0 00 00 00 01.
const RdmUid CONTROLLER{0x7FF0, 0x00000001};
const QString PORT = QStringLiteral("/dev/ttyUSB0");

// The label takes the low byte of the device in decimal, so device 0x10 becomes "Par 16". The line
// is shared with the transport's factory, which lets a test change or inspect the responders while
// the transport is open.
std::shared_ptr<EnttecProRdmLine> line_of(const std::vector<RdmUid>& uids)
{
    auto line = std::make_shared<EnttecProRdmLine>();
    for (const RdmUid uid : uids)
        line->responders.push_back({uid, QStringLiteral("Par %1").arg(uid.device & 0xFF)});
    return line;
}


} // namespace

Q_DECLARE_METATYPE(Bytes)

class TestEnttecProRdm : public QObject {
    Q_OBJECT

private slots:
    void widget_messages()
    {
        auto line = line_of({{0x7a70, 0xffffff00}});
        auto transport = open_enttec_pro_rdm(enttec_pro_rdm_factory(line), PORT, CONTROLLER);
        QCOMPARE(line->opened, QStringLiteral("open /dev/ttyUSB0 57600 reading"));
        const RdmReply reply = transport->request(RdmCommandClass::Get, {0x7a70, 0xffffff00}, 0, rdm_pid::DMX_START_ADDRESS, {});
        // Label 7, 26 bytes: GET DMX_START_ADDRESS to 7a70:ffffff00 from 7ff0:00000001, transaction 1.
        const Bytes expected = {0x7E, 0x07, 0x1A, 0x00, 0xCC, 0x01, 0x18, 0x7A, 0x70, 0xFF, 0xFF, 0xFF, 0x00, 0x7F, 0xF0, 0x00,
                                0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0xF0, 0x00, 0x07, 0x4E, 0xE7};
        // The widget's length 1A 00 is little-endian and counts what lies between the header and
        // the closing E7: 24 bytes of RDM and its checksum. That checksum, 07 4E, is the sum of
        // the 24 bytes, high byte first.
        QCOMPARE(line->written.back(), expected);
        QCOMPARE(reply.outcome, RdmReply::Outcome::Answered);
        QCOMPARE(reply.response.data, (Bytes{0x00, 0x01}));
        // A discovery branch goes as label 11.
        transport->discover(true);
        QVERIFY(std::any_of(line->written.begin(), line->written.end(), [](const Bytes& message) { return message[1] == 0x0B; }));
    }

    void discovery_through_collisions()
    {
        // Neighbours that collide in every branch but the last, and one far away.
        std::vector<RdmUid> uids;
        for (std::uint32_t i = 0; i < 6; ++i)
            uids.push_back({0x7a70, 0x10 + i});
        uids.push_back({0x4845, 0x12345678});
        auto line = line_of(uids);
        auto transport = open_enttec_pro_rdm(enttec_pro_rdm_factory(line), PORT, CONTROLLER);
        // The discovery must return the UIDs in ascending order. 4845:12345678 was added last but
        // sorts first, since the manufacturer is compared before the device.
        std::vector<RdmUid> sorted = uids;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(transport->discover(true), sorted);
        // Left un-muted for the requests that follow.
        QVERIFY(std::none_of(line->responders.begin(), line->responders.end(), [](const FakeResponder& r) { return r.muted; }));
        // One gone, one come: an incremental pass finds both.
        line->responders.erase(line->responders.begin());
        // The responder erased above was the first one added, 7a70:00000010, so that is the UID to
        // take out of the expected list as well.
        line->responders.push_back({{0x7a70, 0x99}, QStringLiteral("New")});
        sorted.erase(std::find(sorted.begin(), sorted.end(), RdmUid{0x7a70, 0x10}));
        sorted.push_back({0x7a70, 0x99});
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(transport->discover(false), sorted);
        // An empty line: one branch, unanswered.
        line->responders.clear();
        // Set back to zero so that the count below covers the last discovery alone. With nobody
        // answering the branch over the whole range there is nothing to split, hence one.
        line->branches = 0;
        QCOMPARE(transport->discover(true), std::vector<RdmUid>{});
        QCOMPARE(line->branches, 1);
    }

    void sets_read_back()
    {
        const RdmUid par{0x7a70, 0x10};
        auto line = line_of({par});
        auto transport = open_enttec_pro_rdm(enttec_pro_rdm_factory(line), PORT, CONTROLLER);
        RdmSession session(*transport);
        QCOMPARE(session.set_address(par, 200), 200);
        // Looks at the responder's own state, so a set that merely returned the value it was given
        // would not pass.
        QCOMPARE(line->responders[0].address, 200);
        QCOMPARE(session.set_label(par, QStringLiteral("Par SR")), QStringLiteral("Par SR"));
        session.identify(par, true);
        QVERIFY(line->responders[0].identifying);
        // Addresses start at 1. The zero goes out on the line and comes back as a NACK, whose
        // reason ends up in the message.
        QCOMPARE(error_of([&] { session.set_address(par, 0); }), QStringLiteral("7a70:00000010 refused DMX_START_ADDRESS: Data out of range"));
        // Silenced only now, after the sets have worked, so the failure comes from the missing
        // answer. DEVICE_INFO is named because it is the request that a read cannot do without.
        line->responders[0].silent = true;
        QCOMPARE(error_of([&] { session.read(par); }), QStringLiteral("7a70:00000010 did not answer DEVICE_INFO"));
    }

    void hostile_answers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("cut") << 0 << "7a70:00000010 answered DMX_START_ADDRESS with a response cut short (10 bytes)";
        QTest::newRow("wrong checksum") << 1 << "7a70:00000010 answered DMX_START_ADDRESS with a response with a wrong checksum";
        QTest::newRow("another UID") << 2 << "7a70:00000010 answered DMX_START_ADDRESS with a response from 7a70:00000011, not 7a70:00000010";
        QTest::newRow("1000 garbage bytes") << 3 << "7a70:00000010 did not answer DMX_START_ADDRESS";
        QTest::newRow("garbage in a widget message") << 4 << "7a70:00000010 answered DMX_START_ADDRESS with no RDM response (start code 0B)";
    }
    void hostile_answers()
    {
        QFETCH(int, kind);
        QFETCH(QString, failure);
        const RdmUid par{0x7a70, 0x10};
        auto line = line_of({par});
        Bytes garbage(1000);
        // A fixed pattern, so a failure can be repeated. Its first byte is 11, or 0x0B, which is
        // the start code quoted for the row with garbage in a widget message.
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = std::uint8_t(i * 37 + 11);
        // The lambda holds the locals by reference; they are declared before the transport and the
        // session and so outlive both.
        line->replace = [&](const RdmRequest& asked) -> std::optional<Bytes> {
            Bytes good = encode_rdm_response(asked, RdmResponseType::Ack, Bytes{0x00, 0x07});
            switch (kind) {
            case 0: return Bytes(good.begin(), good.begin() + 10);
            case 1: good.back() ^= 0xFF; return good;
            // A response takes its source from the request's destination. Encoding it for a
            // changed destination gives a packet with a correct checksum, in which the sender is
            // the only thing wrong.
            case 2: {
                RdmRequest other = asked;
                other.destination.device = 0x11;
                return encode_rdm_response(other, RdmResponseType::Ack, Bytes{0x00, 0x07});
            }
            case 3: line->noise = garbage; return Bytes{};
            default: return Bytes(garbage.begin(), garbage.begin() + 500);
            }
        };
        // The comma operators keep all three assignments under this one condition. With the
        // responder silent and no replacement given, the garbage is all that arrives. It must
        // count as no answer, not as a malformed one.
        if (kind == 3) // the noise alone, no answer after it
            line->replace = [&](const RdmRequest&) -> std::optional<Bytes> { return std::nullopt; },
            line->responders[0].silent = true, line->noise = garbage;
        auto transport = open_enttec_pro_rdm(enttec_pro_rdm_factory(line), PORT, CONTROLLER);
        RdmSession session(*transport);
        QCOMPARE(error_of([&] { session.get(par, rdm_pid::DMX_START_ADDRESS); }), failure);
    }
};

QTEST_GUILESS_MAIN(TestEnttecProRdm)
#include "test_enttec_pro_rdm.moc"
