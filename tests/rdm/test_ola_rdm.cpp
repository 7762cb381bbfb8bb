// RDM through a real OLA daemon, against its dummy device's responders (a dummy device, a dimmer
// with sub-devices, a moving light with four personalities, a responder that answers ACK_TIMER, an
// E1.37 dimmer, a sensor device and a network device): discovery, a fixture read whole, sets read
// back, NACKs in words, a UID that is not there, sensors, and the patch of that line.

#include <QtTest>

#include "rdm/OlaRdm.h"
#include "rdm/RdmPatch.h"
#include "rdm/RdmSession.h"
#include "support/ErrorText.h"
#include "support/OlaDaemon.h"

namespace {

constexpr int UNIVERSE = 3;
// The number is the low byte of the device: dummy(2) is 7a70:ffffff02. The tests below use 1 for
// the dimmer with sub-devices, 2 for the moving light, 3 for the one that answers ACK_TIMER and 5
// for the sensors.
RdmUid dummy(std::uint32_t last) { return {0x7a70, 0xffffff00 + last}; }


} // namespace

class TestOlaRdm : public QObject {
    Q_OBJECT

    OlaDaemon daemon_{{QStringLiteral("ack_timer_count = 1")}};
    // Declared after the daemon and so destroyed before it, which closes the line while the daemon
    // object still exists.
    std::unique_ptr<RdmTransport> line_;

private slots:
    void initTestCase()
    {
        QVERIFY(daemon_.start());
        QVERIFY(daemon_.patch(UNIVERSE, QStringLiteral("RDM line")));
        line_ = open_ola_rdm(machine_ola_connector(), daemon_.server(), UNIVERSE);
    }

    void discovery()
    {
        RdmSession session(*line_);
        std::vector<RdmUid> expected;
        for (std::uint32_t i = 0; i < 7; ++i)
            expected.push_back(dummy(i));
        QCOMPARE(session.discover(true), expected);
        // The incremental pass must return the whole list again, not just what changed since the
        // full one.
        QCOMPARE(session.discover(false), expected);
    }

    void the_patch_of_the_line()
    {
        RdmSession session(*line_);
        std::vector<RdmFixture> fixtures;
        for (const RdmUid uid : session.discover(false))
            fixtures.push_back(session.read(uid));
        const RdmPatch patch = rdm_patch(fixtures);
        QStringList overlaps;
        for (const RdmOverlap& overlap : patch.overlaps)
            overlaps << overlap.text();
        // Three fixtures start at 1 (as the daemon starts them: before the sets below), and the
        // dimmer's four sub-devices take channels 1 to 4, one each.
        const QString device = "Dummy RDM Device (1–5)", light = "Dummy Moving Light (1–17)", dimmer = "Dummy Adv Dimmer (1–12)";
        const auto sub = [](int n) { return QStringLiteral("Dummy Dimmer, sub-device %1 (%1)").arg(n); };
        const auto overlap = [](const QString& a, const QString& b, const QString& on) { return a + " overlaps " + b + " on " + on; };
        QCOMPARE(overlaps, (QStringList{overlap(device, sub(1), "1"), overlap(device, light, "1–5"), overlap(device, dimmer, "1–5"),
                                        overlap(device, sub(2), "2"), overlap(device, sub(3), "3"), overlap(device, sub(4), "4"),
                                        overlap(sub(1), light, "1"), overlap(sub(1), dimmer, "1"),
                                        overlap(light, dimmer, "1–12"), overlap(light, sub(2), "2"), overlap(light, sub(3), "3"),
                                        overlap(light, sub(4), "4"),
                                        overlap(dimmer, sub(2), "2"), overlap(dimmer, sub(3), "3"), overlap(dimmer, sub(4), "4")}));
        // The dimmer itself takes none of its own.
        QCOMPARE(int(patch.unplaced.size()), 4);
    }

    void a_fixture_read_whole()
    {
        RdmSession session(*line_);
        const RdmFixture fixture = session.read(dummy(2));
        QCOMPARE(fixture.manufacturer, QStringLiteral("Open Lighting Project"));
        QCOMPARE(fixture.model, QStringLiteral("OLA Moving Light"));
        QCOMPARE(fixture.label, QStringLiteral("Dummy Moving Light"));
        QVERIFY(fixture.info);
        QCOMPARE(rdm_category_text(fixture.info->category), QStringLiteral("Moving yoke fixture"));
        QCOMPARE(int(fixture.info->personalities), 4);
        QVERIFY(fixture.personality);
        QCOMPARE(int(fixture.personality->number), int(fixture.info->personality));
        QCOMPARE(fixture.personality->footprint, fixture.info->footprint);
        QVERIFY(!fixture.personality->description.isEmpty());
        // The dimmer takes no slots of its own: its sub-devices do, each read as OLA's own tools
        // read it (ola_rdm_get -d N … device_info).
        const RdmFixture dimmer = session.read(dummy(1));
        QCOMPARE(int(dimmer.info->sub_devices), 4);
        QVERIFY(!dimmer.address());
        QCOMPARE(int(dimmer.sub_devices.size()), 4);
        for (int n = 1; n <= 4; ++n) {
            const RdmFixture& sub = dimmer.sub_devices[std::size_t(n - 1)];
            QCOMPARE(int(sub.sub_device), n);
            QCOMPARE(sub.address(), std::optional<int>(n));
            QCOMPARE(int(sub.info->footprint), 1);
            QCOMPARE(sub.name(), QStringLiteral("Dummy Dimmer, sub-device %1").arg(n));
        }
        // A sub-device is set and read back on its own; one the dimmer does not have is refused.
        QCOMPARE(session.set_address(dummy(1), 40, 2), 40);
        QCOMPARE(session.read(dummy(1), 2).address(), std::optional<int>(40));
        QCOMPARE(session.read(dummy(1)).sub_devices[1].address(), std::optional<int>(40));
        session.set_address(dummy(1), 2, 2);
        QCOMPARE(error_of([&] { session.read(dummy(1), 5); }), QStringLiteral("7a70:ffffff01 sub-device 5 refused DEVICE_INFO: Sub-device out of range"));
    }

    void sets_read_back()
    {
        RdmSession session(*line_);
        const RdmUid light = dummy(2);
        QCOMPARE(session.set_address(light, 100), 100);
        QCOMPARE(session.read(light).address(), std::optional<int>(100));
        QCOMPARE(session.set_label(light, QStringLiteral("Spot SL 3")), QStringLiteral("Spot SL 3"));
        // Its third personality takes no slots: the light then has no address.
        QCOMPARE(session.set_personality(light, 3), 3);
        const RdmFixture after = session.read(light);
        QCOMPARE(int(after.info->personality), 3);
        QCOMPARE(after.personality->description, QStringLiteral("No Channels"));
        QVERIFY(!after.address());
        // identify gives no value to compare, so the state is fetched with a GET after each
        // change: one byte, 1 for on and 0 for off.
        session.identify(light, true);
        QCOMPARE(session.get(light, rdm_pid::IDENTIFY_DEVICE), (std::vector<std::uint8_t>{1}));
        session.identify(light, false);
        QCOMPARE(session.get(light, rdm_pid::IDENTIFY_DEVICE), (std::vector<std::uint8_t>{0}));
        // Back as the other tests expect it.
        session.set_personality(light, 1);
        // The address follows the personality, because in the third personality the light has no
        // slots to address.
        session.set_address(light, 1);
        session.set_label(light, QStringLiteral("Dummy Moving Light"));
    }

    void refusals_in_words_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("failure");
        QTest::newRow("address out of range") << 0 << "7a70:ffffff02 refused DMX_START_ADDRESS: Data out of range";
        QTest::newRow("a PID it does not know") << 1 << "7a70:ffffff00 refused LAMP_HOURS: Unknown PID";
        QTest::newRow("a UID not on the line") << 2 << "7a70:12345678 did not answer DEVICE_INFO";
        QTest::newRow("a personality it does not have") << 3 << "7a70:ffffff02 refused DMX_PERSONALITY: Data out of range";
    }
    void refusals_in_words()
    {
        QFETCH(int, action);
        QFETCH(QString, failure);
        RdmSession session(*line_);
        // The action column indexes this array, so its order must match the rows above. 513 is one
        // past the last slot, 0x0401 is the PID the failure calls LAMP_HOURS, and 9 lies beyond
        // the light's four personalities.
        const std::function<void()> actions[] = {
            [&] { session.set_address(dummy(2), 513); },
            [&] { session.get(dummy(0), 0x0401); },
            [&] { session.read({0x7a70, 0x12345678}); },
            [&] { session.set_personality(dummy(2), 9); },
        };
        QCOMPARE(error_of(actions[action]), failure);
    }

    void ack_timer_followed()
    {
        // Counts the ACK_TIMERs that come back: the path under test must have taken them.
        struct Counting : RdmTransport {
            // Every call is passed on to the real line unchanged, so the session behaves as it
            // would without the counter.
            RdmTransport& line;
            int timers = 0;
            explicit Counting(RdmTransport& to) : line(to) {}
            QString name() const override { return line.name(); }
            std::vector<RdmUid> discover(bool full) override { return line.discover(full); }
            RdmReply request(RdmCommandClass command_class, RdmUid uid, std::uint16_t sub, std::uint16_t pid,
                             const std::vector<std::uint8_t>& data) override
            {
                RdmReply reply = line.request(command_class, uid, sub, pid, data);
                // The comparison adds 0 or 1. The outcome is tested first, since the response type
                // means something only in a reply that was answered.
                timers += reply.outcome == RdmReply::Outcome::Answered && reply.response.type == RdmResponseType::AckTimer;
                return reply;
            }
        } counting(*line_);
        RdmSession session(counting);
        const RdmUid slow = dummy(3);
        // An ACK_TIMER carries no value, only a time to wait. The session has to go on asking
        // until the real answer comes, or the value read back could not match.
        QCOMPARE(session.set_personality(slow, 2), 2);
        QCOMPARE(session.set_address(slow, 40), 40);
        QCOMPARE(session.read(slow).address(), std::optional<int>(40));
        QVERIFY(counting.timers > 0);
    }

    void sensors_and_status()
    {
        RdmSession session(*line_);
        const RdmFixture device = session.read(dummy(5));
        // The session does not look up the count itself: it is passed in from the device info read
        // just before.
        const std::vector<RdmSensor> sensors = session.sensors(dummy(5), device.info->sensors);
        QCOMPARE(int(sensors.size()), int(device.info->sensors));
        QVERIFY(!sensors.front().definition.description.isEmpty());
        // A sensor's value is optional, so it is checked before the next line dereferences it.
        // Sensors are numbered from 0.
        QVERIFY(sensors.front().value);
        QCOMPARE(int(sensors.front().value->number), 0);
        // None of the dummy responders keeps status messages.
        QCOMPARE(error_of([&] { session.status(dummy(0)); }), QStringLiteral("7a70:ffffff00 refused STATUS_MESSAGES: Unknown PID"));
    }

    void no_daemon()
    {
        OlaDaemon never_started;
        QCOMPARE(error_of([&] { open_ola_rdm(machine_ola_connector(), never_started.server(), 1); }),
                 QStringLiteral("OLA daemon not running on %1").arg(never_started.server().text()));
    }
};

QTEST_GUILESS_MAIN(TestOlaRdm)
#include "test_ola_rdm.moc"
