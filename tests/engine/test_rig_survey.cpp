// A rig surveyed, as a survey finds it: what needs attention (two sources at one priority, a node
// merging Art-Net, an overlap, a footprint past 512, a duplicate UID, a sensor out of its range, a
// warning, a node silent to RDM, a universe taken and sent by nobody, sequence errors), the JSON,
// the HTML page (every part there, nothing from outside, names with markup shown as text), and
// what changed since an earlier survey.

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "engine/RigSurvey.h"
#include "protocol/RdmParameters.h"

namespace {

// Builds a node whose output ports take the given universes, numbered from 1. The port keeps the
// number the wire uses, one lower, so universe 3 is stored as 2 and the JSON shows it as port
// address 0:0:2.
ArtNode node(std::uint32_t ip, const QString& name, std::vector<int> outputs)
{
    ArtNode made;
    made.ip = ip;
    made.short_name = name;
    made.long_name = name + " node";
    // The last byte is the low byte of the IP address, so the two nodes of the rig get different
    // MAC addresses (07 and 08).
    made.mac = {0x00, 0x50, 0xC2, 0x00, 0x00, std::uint8_t(ip & 0xFF)};
    made.firmware = 3;
    made.status1 = 0x22; // RDM capable, Port-Addresses set over the network
    // 0x80 marks the port as an output. 0x88 is its output status, two bits together: data being
    // sent (0x80) and Art-Net merging (0x08). The tests expect this to read "sending DMX, merging
    // (HTP)".
    for (const int universe : outputs)
        made.ports.push_back(ArtPort{0x80, 0, 0, std::uint8_t(universe - 1), 0x88});
    return made;
}

// Builds a fixture that answered RDM, with UID 7a70:id. Sub-device 0 is the fixture itself.
// Address and footprint are cut to 16 bits, so pass values that fit.
RdmFixture device(std::uint32_t id, const QString& label, int address, int footprint, std::uint16_t sub_device = 0)
{
    RdmFixture made;
    made.uid = RdmUid{0x7a70, id};
    made.sub_device = sub_device;
    made.label = label;
    made.manufacturer = "Open Lighting";
    made.model = "Dummy";
    // The info must be given a value before its members are written through the arrow below.
    made.info = RdmDeviceInfo{};
    made.info->footprint = std::uint16_t(footprint);
    made.info->start_address = std::uint16_t(address);
    return made;
}

// Wraps a fixture with its other survey details left empty. A test that needs sensors, status
// messages or slots adds them afterwards. The braces fill members by position, so a member added
// to SurveyedFixture has to be matched here.
SurveyedFixture surveyed(RdmFixture fixture) { return SurveyedFixture{std::move(fixture), {}, {}, {}, {}, {}, {}}; }

constexpr std::uint32_t STAGE_LEFT = 0x0A000007, STAGE_RIGHT = 0x0A000008, CONSOLE = 0x0A000005, DESK = 0x0A000006;

// The rig of fakes: two nodes (Stage Left taking universes 1 and 2, Stage Right universe 3 and
// silent to RDM on its universe 3), Console A and Desk B on universe 1 at one priority, two
// Art-Net senders on universe 2, a fixture on Stage Right's universe 4 that nobody sends, an OLA
// universe.
RigFindings rig()
{
    // Built anew at each call, so a test may alter its copy without touching another's. Names,
    // addresses and positions here are repeated in the expected texts below, so a change to one
    // needs a change to the other.
    RigFindings findings;
    // A fixed time in UTC, so the JSON and the page read the same in any time zone.
    findings.taken = QDateTime(QDate(2027, 1, 3), QTime(7, 0), Qt::UTC);
    findings.took = std::chrono::milliseconds(4200);
    // All four outputs carry the merging flag, yet a node_merges finding is expected for universe
    // 2 alone, the one with two Art-Net senders.
    findings.nodes = {node(STAGE_LEFT, "Stage Left", {1, 2}), node(STAGE_RIGHT, "Stage Right", {3, 4})};
    // The first two have an identifier and priority 100 and share universe 1; the last two have
    // neither and share universe 2. The final number is the count of sequence errors: Desk B's 12
    // gives the one sequence_errors finding.
    findings.sources = {{"Console A", CONSOLE, "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa", 100, 1, 44.0, 0},
                        {"Desk B", DESK, "bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb", 100, 1, 44.0, 12},
                        {"", CONSOLE, "", 0, 2, 44.0, 0},
                        {"", DESK, "", 0, 2, 40.0, 0}};
    // Listing universe 4 here does not count as sending it: the survey is still expected to report
    // that no source does.
    findings.ola_universes = {{4, "Truss"}};
    SurveyedPath left1{"Stage Left (10.0.0.7) output 1", "10.0.0.7", 1, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::NodeOutput, {}};
    RdmFixture spot = device(1, "Spot 1", 1, 16);
    // The sub-device shares its parent's UID and takes channels 100 to 103. It must not count as a
    // second answer of that UID: the duplicate finding says 2 times, once for each output.
    spot.sub_devices.push_back(device(1, "", 100, 4, 1));
    // Has to come before the copy on the next line, or the surveyed fixture would keep a
    // sub-device with an empty label.
    spot.sub_devices.back().take_names_of(spot);
    SurveyedFixture spot_one = surveyed(spot);
    RdmSensorDefinition lamp;
    lamp.number = 0;
    lamp.type = 0x00;  // temperature
    lamp.unit = 0x01;  // degrees Celsius
    lamp.description = "Lamp";
    // Two nested ranges: what the sensor can measure (-40 to 200) and what is normal (0 to 120).
    // The reading of 140 fits the first and not the second, so it is the normal range that raises
    // the finding.
    lamp.range_min = -40;
    lamp.range_max = 200;
    lamp.normal_min = 0;
    lamp.normal_max = 120;
    spot_one.sensors.push_back({lamp, RdmSensorValue{0, 140, 20, 150, 0}});
    // Type 0x03 is a warning and message 0x0001 a failed calibration. The two zeros at the end are
    // the message's data values, shown as "(0, 0)".
    spot_one.status.push_back(RdmStatusMessage{0, 0x03, 0x0001, 0, 0});
    spot_one.slot_names = {"Dimmer", "Pan", "Tilt"};
    // Offsets count from 0 at the start address, here 1. Offset 0 (intensity) is channel 1 and
    // offset 15 (intensity master) is channel 16; pan and tilt are no intensity channels. Offset
    // 15 has no entry in the names above.
    spot_one.slot_info = {{0, 0x00, 0x0001}, {1, 0x00, 0x0101}, {2, 0x00, 0x0102}, {15, 0x00, 0x0002}};
    // Spot 1 ends at channel 16 and Wash 1 starts at 10, so they share 10 to 16. Spot 9 would end
    // at 500 + 20 - 1 = 519, seven channels past the last.
    left1.fixtures = {spot_one, surveyed(device(2, "Wash 1", 10, 8)), surveyed(device(3, "Spot 9", 500, 20))};
    SurveyedPath left2{"Stage Left (10.0.0.7) output 2", "10.0.0.7", 2, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::NodeOutput, {}};
    // The UID of Spot 1 again on another output, which makes the duplicate. Being on universe 2,
    // it overlaps nothing on universe 1.
    left2.fixtures = {surveyed(device(1, "Spot 1 again", 1, 16))};
    SurveyedPath right{"Stage Right (10.0.0.8) output 1", "10.0.0.8", 3, SurveyedPath::Rdm::NoAnswer, "no answer to discovery in 3 s", {}, SurveyedPath::Kind::NodeOutput, {}};
    SurveyedPath right2{"Stage Right (10.0.0.8) output 2", "10.0.0.8", 4, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::NodeOutput, {}};
    right2.fixtures = {surveyed(device(9, "<b>Truss</b> wash", 1, 6))};
    // An OLA universe nobody on the network sends: whoever feeds olad does, unseen.
    SurveyedPath ola{"OLA universe 5", "", 5, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::Ola, {}};
    ola.fixtures = {surveyed(device(10, "Truss spot", 1, 6))};
    // The order matters: other tests reach paths by index, 0 for Stage Left's first output, 2 for
    // the silent one, 3 for universe 4 and 4 for OLA.
    findings.paths = {left1, left2, right, right2, ola};
    findings.not_checked = {"sACN carries no RDM: the sources' universes were listened to only"};
    findings.steps = {{QDateTime(QDate(2027, 1, 3), QTime(7, 0, 0, 500), Qt::UTC), "Polling for Art-Net nodes, listening for sACN sources"}};
    return findings;
}

} // namespace

// Most tests here build findings, hand them to the survey's functions and compare the text that
// comes out. QtTest runs each private slot as a test, except that one ending in _data fills the
// table for its namesake, which then runs once for each row.
class TestRigSurvey : public QObject {
    Q_OBJECT

private slots:
    // Every finding of the rig, each naming what it is about, universes first.
    void what_needs_attention()
    {
        const std::vector<RigAttention> found = rig_attention(rig());
        QStringList lines;
        for (const RigAttention& item : found)
            lines << QStringLiteral("%1 %2 %3: %4").arg(item.kind, item.about, item.rule, item.text);
        // The whole list is compared, order included, so an extra finding fails as much as a
        // missing one. The overlap is expected once, under the fixture with the lower address, not
        // once for each of the two.
        QCOMPARE(lines, (QStringList{
            "universe 1 same_priority: Universe 1: Console A (10.0.0.5) and Desk B (10.0.0.6) send at the same priority, 100: "
            "receivers merge them, the highest level winning",
            "universe 2 node_merges: Universe 2: 10.0.0.5 and 10.0.0.6 both send it, and Stage Left (10.0.0.7) output 2 merges "
            "them (a node merges two sources at most)",
            "universe 4 not_sent: Universe 4: 1 fixture(s) on a node's line take it, and no source sends it",
            "node 10.0.0.8 no_rdm_answer: Stage Right (10.0.0.8) output 1: no RDM answer (no answer to discovery in 3 s)",
            "source bbbbbbbb-bbbb-bbbb-bbbb-bbbbbbbbbbbb sequence_errors: Desk B (10.0.0.6) on universe 1: 12 sequence errors "
            "(frames lost or out of order on the way)",
            "fixture 7a70:00000001 overlap: Universe 1: Spot 1 (1–16) overlaps Wash 1 (10–17) on 10–16",
            "fixture 7a70:00000001 sensor: Spot 1 (7a70:00000001): Lamp: 140 °C (range -40 to 200 °C) is outside its normal range (0 °C to 120 °C)",
            "fixture 7a70:00000001 status: Spot 1 (7a70:00000001) reports warning: calibration failed (0, 0)",
            "fixture 7a70:00000003 past_512: Universe 1: Spot 9 (7a70:00000003) at 500 takes 20 slots and runs past channel 512",
            "fixture 7a70:00000001 duplicate_uid: 7a70:00000001 answers 2 times: on Stage Left (10.0.0.7) output 1 and Stage Left "
            "(10.0.0.7) output 2 (two fixtures with one UID, or one line reached twice)",
        }));
    }

    // The same as JSON: what needs attention, the universes with their patch, the fixtures with
    // their sub-devices, a node's ports.
    void as_json()
    {
        const QJsonObject json = rig_json(rig());
        QCOMPARE(json.value("survey").toInt(), 1);
        QCOMPARE(json.value("taken").toString(), QString("2027-01-03T07:00:00.000Z"));
        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as
        // a string.
        QCOMPARE(QJsonDocument(json.value("steps").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"at":"2027-01-03T07:00:00.500Z","step":"Polling for Art-Net nodes, listening for sACN sources"}])"));
        QCOMPARE(json.value("attention").toArray().size(), 10);
        QCOMPARE(json.value("attention").toArray()[0].toObject().value("about").toString(), QString("1"));
        const QJsonObject universe1 = json.value("universes").toObject().value("1").toObject();
        QCOMPARE(universe1.value("sent_by").toArray().toVariantList(), (QVariantList{"Console A (10.0.0.5)", "Desk B (10.0.0.6)"}));
        QCOMPARE(universe1.value("taken_by").toArray().toVariantList(), (QVariantList{"Stage Left (10.0.0.7) output 1"}));
        // Last is first + footprint - 1: Wash 1 gives 10 + 8 - 1 = 17. Spot 9 would reach 519 and
        // is cut to 512. The sub-device has an entry of its own, its number added to the UID.
        QCOMPARE(QJsonDocument(universe1.value("patch").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"([{"first":1,"last":16,"uid":"7a70:00000001"},{"first":10,"last":17,"uid":"7a70:00000002"},)"
                            R"({"first":100,"last":103,"uid":"7a70:00000001 sub-device 1"},{"first":500,"last":512,"uid":"7a70:00000003"}])"));
        const QJsonObject spot = json.value("fixtures").toArray()[0].toObject();
        QCOMPARE(spot.value("sub_devices").toArray()[0].toObject().value("address").toInt(), 100);
        QCOMPARE(spot.value("sensors").toArray()[0].toString(), QString("Lamp: 140 °C (range -40 to 200 °C)"));
        // The raw strings need the delimiter "json" because the text itself holds a bracket
        // followed by a quote, after HTP, which would end a plain raw string.
        QCOMPARE(QJsonDocument(json.value("nodes").toArray()[1].toObject().value("ports").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"json([{"output":true,"port":1,"port_address":"0:0:2","status":["output: sending DMX, merging (HTP)"],"universe":3},)json"
                            R"json({"output":true,"port":2,"port_address":"0:0:3","status":["output: sending DMX, merging (HTP)"],"universe":4}])json"));
        QCOMPARE(json.value("paths").toArray()[2].toObject().value("rdm").toString(), QString("no answer"));
        QCOMPARE(QJsonDocument(spot.value("slots").toArray()[1].toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"function":"pan","intensity":false,"name":"Pan","offset":1})"));
        // Universe 1 holds three fixtures, but Spot 1 alone has slot information, so one is
        // counted. The fixture on universe 2 has none, so no intensity channels are found there.
        int fixtures = 0;
        QCOMPARE(intensity_channels(json, 1, &fixtures), (std::vector<int>{1, 16})); // its dimmer and intensity master
        QCOMPARE(fixtures, 1);
        QVERIFY(intensity_channels(json, 2).empty());
        QCOMPARE(json.value("nodes").toArray()[0].toObject().value("status").toArray().toVariantList(),
                 (QVariantList{"RDM capable", "Port-Addresses set over the network"}));
    }

    // The page: each part there, no reference outside it, markup in a name shown as text.
    void as_a_page()
    {
        const QString page = QString::fromUtf8(rig_report_html(rig()));
        for (const char* part : {"id=\"attention\"", "id=\"nodes\"", "id=\"universes\"", "id=\"fixtures\"", "id=\"checked\"", "<svg",
                                 "Stage Right node", "Not checked:", "in 4.2 s", "07:00:00.500 Polling for Art-Net nodes"})
            QVERIFY2(page.contains(QLatin1String(part)), part);
        // The search covers the whole page, so even an SVG namespace address would fail it.
        for (const char* outside : {"http:", "https:", "src=", "url(", "<script", "@import", "<link"})
            QVERIFY2(!page.contains(QLatin1String(outside), Qt::CaseInsensitive), outside);
        QVERIFY(page.contains("&lt;b&gt;Truss&lt;/b&gt; wash"));
        QVERIFY(!page.contains("<b>Truss"));
        QVERIFY(page.contains("fill=\"#d32f2f\"")); // the overlap drawn red on the strip
    }

    // What changed since an earlier survey: a fixture gone, one new, an address moved, a node
    // gone, a new overlap.
    void changes_since_data()
    {
        QTest::addColumn<QStringList>("changes");
        // The rig has plenty of standing findings, an overlap among them; two equal surveys must
        // still report no change.
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("a fixture gone") << QStringList{"fixture 7a70:00000009: <b>Truss</b> wash (7a70:00000009) is gone from Stage Right (10.0.0.8) output 2"};
        QTest::newRow("a fixture new") << QStringList{"fixture 7a70:00000042: Spot 42 (7a70:00000042) is new, on OLA universe 5"};
        QTest::newRow("an address changed") << QStringList{"fixture 7a70:00000002: Wash 1 (7a70:00000002): address 10, was 20"};
        QTest::newRow("a node gone") << QStringList{"node 10.0.0.8: The node Stage Right (10.0.0.8) is gone"};
        QTest::newRow("a new overlap")
            << QStringList{"fixture 7a70:00000001: A new overlap: Universe 1: Spot 1 (1–16) overlaps Wash 1 (10–17) on 10–16"};
    }
    void changes_since()
    {
        QFETCH(QStringList, changes);
        const QString row = QTest::currentDataTag();
        RigFindings before = rig();
        RigFindings now = rig();
        // Emptying the path, not removing it, leaves the line in the survey with its fixture gone.
        if (row == "a fixture gone")
            now.paths[3].fixtures.clear();
        // Channels 200 to 203 are clear of Truss spot on 1 to 6, so the newcomer brings no overlap
        // with it.
        if (row == "a fixture new")
            now.paths[4].fixtures.push_back(surveyed(device(0x42, "Spot 42", 200, 4)));
        // The earlier survey is the one altered. Wash 1 at 20 took 20 to 27, clear of Spot 1; now
        // at 10 it overlaps. One edit thus causes two kinds of change, and each row filters the
        // result below down to its own.
        if (row == "an address changed" || row == "a new overlap")
            before.paths[0].fixtures[1].fixture.info->start_address = 20;
        // Drops Stage Right from the nodes but leaves its paths, so its fixtures are not reported
        // gone as well.
        if (row == "a node gone")
            now.nodes.pop_back();
        std::vector<RigAttention> found = rig_changes(rig_json(before), rig_json(now));
        if (row == "a new overlap")
            std::erase_if(found, [](const RigAttention& item) { return !item.text.startsWith("A new overlap"); });
        if (row == "an address changed")
            std::erase_if(found, [](const RigAttention& item) { return item.text.startsWith("A new overlap"); });
        QStringList lines;
        for (const RigAttention& item : found)
            lines << QStringLiteral("%1 %2: %3").arg(item.kind, item.about, item.text);
        QCOMPARE(lines, changes);
    }

    // Where a path's frames come back for a loop test, and why not where they cannot.
    void way_back_data()
    {
        QTest::addColumn<QString>("expected"); // the way back, else "why: " and why not
        QTest::newRow("its own node's input") << "Art-Net universe 5 from Stage Left (10.0.0.7)";
        QTest::newRow("its own node's input on its universe")
            << "why: no way back: its node's input sends universe 1 too, so the frames would come back into the output";
        QTest::newRow("another node's input, heard") << "Art-Net universe 6 from Stage Right (10.0.0.8)";
        QTest::newRow("another node's input, silent") << "why: no way back: no node's input sends a universe back onto the network";
        QTest::newRow("an OLA universe") << "why: no way back the survey can hear: olad's universe goes out through olad's own ports";
        QTest::newRow("an Enttec Pro's line") << "why: no way back: the Pro's line ends at its fixtures";
    }
    void way_back()
    {
        QFETCH(QString, expected);
        const QString row = QTest::currentDataTag();
        RigFindings findings;
        findings.nodes = {node(STAGE_LEFT, "Stage Left", {1}), node(STAGE_RIGHT, "Stage Right", {})};
        // Copied into a node by the rows that need an input; they then set sw_in, which is one
        // lower than the universe in the expected text.
        const ArtPort input{0x40, 0x80, 0, 0, 0}; // an input port, data received
        if (row.startsWith("its own node's input")) {
            findings.nodes[0].ports.push_back(input);
            // 0 is universe 1, the very one the path sends, so the frames would run in a circle
            // and the way back is refused. 4 is universe 5, which is free.
            findings.nodes[0].ports.back().sw_in = row.endsWith("its universe") ? 0 : 4;
        }
        if (row.startsWith("another node's input")) {
            findings.nodes[1].ports.push_back(input);
            findings.nodes[1].ports.back().sw_in = 5;
            // For another node's input, a source at that node's address on universe 6 (sw_in 5) is
            // what shows that it really sends. Without it the row expects no way back. The path's
            // own node needs no such source.
            if (row.endsWith("heard"))
                findings.sources.push_back({"", STAGE_RIGHT, "", 0, 6, 44.0, 0});
        }
        SurveyedPath path{"Stage Left (10.0.0.7) output 1", "10.0.0.7", 1, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::NodeOutput, {}};
        if (row == "an OLA universe")
            path = {"OLA universe 1", {}, 1, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::Ola, {}};
        if (row == "an Enttec Pro's line")
            path = {"Enttec Pro on /dev/ttyUSB0", {}, 1, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::EnttecPro, {}};
        QString why;
        const std::optional<PathWayBack> back = path_way_back(findings, path, why);
        // One string covers both outcomes: the way back in words, or the reason there is none.
        QCOMPARE(back ? back->words : QStringLiteral("why: ") + why, expected);
        if (back)
            QCOMPARE(back->node, row.startsWith("its own") ? STAGE_LEFT : STAGE_RIGHT);
    }

    // A path's loop test as the survey tells it: a run that lost or changed frames needs attention,
    // and so does one where nothing came back; one that heard another source's frames only
    // proved nothing, and says so without an alarm.
    void loop_results_data()
    {
        QTest::addColumn<long long>("received");
        QTest::addColumn<long long>("corrupted");
        QTest::addColumn<long long>("foreign");
        QTest::addColumn<QString>("rule"); // empty: nothing needs attention
        // Of 90 frames sent. Changed frames still count as received, so that row has 90 back with
        // 3 of them changed.
        QTest::newRow("passed") << 90LL << 0LL << 0LL << "";
        QTest::newRow("frames changed") << 90LL << 3LL << 0LL << "loop_failed";
        QTest::newRow("frames lost") << 80LL << 0LL << 0LL << "loop_failed";
        QTest::newRow("nothing came back") << 0LL << 0LL << 0LL << "loop_nothing_back";
        QTest::newRow("another source's frames") << 0LL << 0LL << 50LL << "";
    }
    void loop_results()
    {
        QFETCH(long long, received);
        QFETCH(long long, corrupted);
        QFETCH(long long, foreign);
        QFETCH(QString, rule);
        RigFindings findings;
        findings.nodes = {node(STAGE_LEFT, "Stage Left", {1})};
        SurveyedPath path{"Stage Left (10.0.0.7) output 1", "10.0.0.7", 1, SurveyedPath::Rdm::Answered, {}, {}, SurveyedPath::Kind::NodeOutput, {}};
        SurveyedLoop loop;
        loop.way_back = "Art-Net universe 5 from Stage Left (10.0.0.7)";
        loop.at = QDateTime(QDate(2027, 1, 3), QTime(7, 1), Qt::UTC);
        LoopFigures figures;
        figures.sent = 90;
        figures.received = received;
        // Follows from the row: 80 received gives 10 lost. It is also 90 in the row with another
        // source's frames, which must still raise nothing.
        figures.lost = 90 - received;
        figures.corrupted = corrupted;
        figures.foreign = foreign;
        figures.median_ms = 1.0;
        loop.figures = figures;
        // One entry for each frame sent: those that came back get 1 ms, then the list is filled up
        // to 90 with -1 for the lost ones. The resize must come second, and it only adds, since no
        // row receives more than 90.
        loop.latencies.assign(std::size_t(received), 1.0f);
        loop.latencies.resize(90, -1.0f);
        path.loop = loop;
        findings.paths = {path};
        QStringList rules;
        // The loop body does not run when there are no findings, so the comparison of the rules
        // after it is what catches a missing one. It also shows that nothing coming back raises
        // its own rule and not loop_failed too.
        for (const RigAttention& item : rig_attention(findings)) {
            rules << item.rule;
            QCOMPARE(item.about, QString("10.0.0.7"));
            QVERIFY2(item.text.startsWith("Stage Left (10.0.0.7) output 1"), qPrintable(item.text));
            QVERIFY2(item.text.contains("Art-Net universe 5 from Stage Left (10.0.0.7)"), qPrintable(item.text));
        }
        QCOMPARE(rules, rule.isEmpty() ? QStringList{} : QStringList{rule});
        const QJsonObject entry = rig_json(findings).value("paths").toArray()[0].toObject().value("loop").toObject();
        QCOMPARE(entry.value("at").toString(), QString("2027-01-03T07:01:00.000Z"));
        QCOMPARE(entry.value("received").toInt(), int(received));
        // The verdict is stricter than the attention list: hearing just another source's frames
        // raises nothing there, but is still a fail here.
        QCOMPARE(entry.value("verdict").toString(), QString(rule.isEmpty() && foreign == 0 ? "pass" : "fail"));
        const QString page = QString::fromUtf8(rig_report_html(findings));
        QVERIFY(page.contains("id=\"loops\""));
        QCOMPARE(page.count("<circle"), int(received)); // a dot a frame back
    }
};

// Runs the tests with an event loop but no GUI, so no display is needed. The moc file is included
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestRigSurvey)
#include "test_rig_survey.moc"
