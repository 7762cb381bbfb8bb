// RDM without a line: requests and responses byte for byte against literal E1.20 packets, hostile
// responses that must yield a reason and never a value, the discovery answer and its collisions,
// PIDs by name, and the session's reading of ACK_TIMER, ACK_OVERFLOW and NACK on a scripted
// transport; the patch and its overlaps.

#include <QtTest>
#include <atomic>
#include <deque>

#include "protocol/RdmCodec.h"
#include "protocol/RdmPacket.h"
#include "protocol/RdmParameters.h"
#include "rdm/RdmPatch.h"
#include "rdm/RdmRunner.h"
#include "rdm/RdmSession.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// These two UIDs also stand as literal bytes in START_ADDRESS_ACK: the controller at 3 to 8 as
// destination, the fixture at 9 to 14 as source. Changing one here without the packet makes the
// decoder refuse it as coming from, or going to, someone else.
const RdmUid CONTROLLER{0x7a70, 0x00000001};
const RdmUid FIXTURE{0x7a70, 0xffffff00};

// The request that START_ADDRESS_ACK answers. The decoder compares a response with its request, so
// transaction 1, sub-device 0, the GET and the PID must stay in step with the packet's bytes.
RdmRequest get_start_address()
{
    return {FIXTURE, CONTROLLER, 1, 1, 0, RdmCommandClass::Get, rdm_pid::DMX_START_ADDRESS, {}};
}

// GET_RESPONSE, ACK, DMX_START_ADDRESS = 1, from 7a70:ffffff00 to 7a70:00000001, transaction 1.
const Bytes START_ADDRESS_ACK = {0xCC, 0x01, 0x1A, 0x7A, 0x70, 0x00, 0x00, 0x00, 0x01, 0x7A, 0x70, 0xFF, 0xFF, 0xFF,
                                 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0xF0, 0x02, 0x00, 0x01, 0x06, 0xCE};

// Fixes the checksum after a field was changed, so that the field's own check is what fails.
Bytes resum(Bytes bytes)
{
    // The length byte counts from the start code up to the checksum: 0x1A is 26, so the sum covers
    // bytes 0 to 25 and goes into 26 and 27. The byte is trusted here, so a packet whose length
    // was made too large must not come through this function, or it would index past the end.
    const std::size_t length = bytes[2];
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += bytes[i];
    // The checksum travels high byte first. For the unchanged packet the sum is 1742, or 0x06CE,
    // which are its last two bytes.
    bytes[length] = std::uint8_t(sum >> 8);
    bytes[length + 1] = std::uint8_t(sum);
    return bytes;
}

// Works on a copy, so the rows cannot disturb one another. An example: changed(14, 0x01) turns the
// source into 7a70:ffffff01 and the sum into 0x06CF, leaving the sender as the only thing wrong.
// The length at 2 and the checksum at 26 and 27 are not for this function: the first steers resum,
// the others are overwritten by it.
Bytes changed(std::size_t at, std::uint8_t value)
{
    Bytes bytes = START_ADDRESS_ACK;
    bytes[at] = value;
    return resum(bytes);
}

// A line whose discovery goes on until the transport is stopped, and that acknowledges every
// request, keeping what it was set to (from the RDM thread: read once that thread has ended; the
// record outlives the transport, which the RDM thread owns).
struct EndlessRecord {
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> sets;
    // Atomic because the test polls it while the RDM thread is still running, unlike the list of
    // sets, which is read only after that thread is gone.
    std::atomic<bool> discovering{false};
};

class EndlessLine : public RdmTransport {
public:
    // Shares ownership of the record with the test, so the sets can still be read after the runner
    // has destroyed this transport.
    explicit EndlessLine(std::shared_ptr<EndlessRecord> record) : record_(std::move(record)) {}

    QString name() const override { return QStringLiteral("endless"); }
    std::vector<RdmUid> discover(bool) override
    {
        record_->discovering = true;
        // The wait blocks only while the flag is still false, so a stop that was set just before
        // this line is not missed. The flag above is raised first, since nothing after this point
        // runs until the stop.
        stop_flag()->wait(false); // until the runner closing sets it
        // Leaves by exception rather than with an empty list, which would read as a finished
        // discovery that found nothing. The runner test below expects this particular stop to
        // reach no failure callback.
        throw DMXError(RDM_STOPPED);
    }
    RdmReply request(RdmCommandClass command_class, RdmUid, std::uint16_t, std::uint16_t pid, const std::vector<std::uint8_t>& data) override
    {
        // Only SETs are recorded, so that GETs, should the session send some, do not upset the
        // exact count of two that the runner test checks.
        if (command_class == RdmCommandClass::Set)
            record_->sets.emplace_back(pid, data);
        RdmReply reply;
        reply.outcome = RdmReply::Outcome::Answered;
        reply.response = {RdmResponseType::Ack, 0, pid, {}};
        return reply;
    }

private:
    std::shared_ptr<EndlessRecord> record_;
};

// A transport that answers from a script, and keeps what it was asked.
class ScriptedTransport : public RdmTransport {
public:
    // Keeps the command class, PID and data of a request; the UID and sub-device are dropped, so a
    // test on this transport cannot tell which device was addressed.
    struct Asked {
        RdmCommandClass command_class;
        std::uint16_t pid;
        Bytes data;
    };
    // Consumed from the front, one reply for each request, whatever that request was. The script
    // must therefore list replies in the order in which the session will ask.
    std::deque<RdmReply> replies;
    std::vector<Asked> asked;

    QString name() const override { return QStringLiteral("script"); }
    std::vector<RdmUid> discover(bool) override { return {FIXTURE}; }
    RdmReply request(RdmCommandClass command_class, RdmUid, std::uint16_t, std::uint16_t pid, const Bytes& data) override
    {
        asked.push_back({command_class, pid, data});
        // An exhausted script gives a default RdmReply, which the session reads as silence. The
        // "no answer named" case relies on this by scripting nothing; a script that is too short
        // would fail with the same words.
        if (replies.empty())
            return {};
        RdmReply reply = replies.front();
        replies.pop_front();
        return reply;
    }
};

// Wraps a payload as a reply that arrived and decoded well, so the session's own handling of the
// response type is tested without the packet codec. The data is not checked here, which is how the
// malformed NACK gets through.
RdmReply answer(RdmResponseType type, std::uint16_t pid, Bytes data)
{
    RdmReply reply;
    reply.outcome = RdmReply::Outcome::Answered;
    reply.response = {type, 0, pid, std::move(data)};
    return reply;
}

// Builds just what the patch looks at. An address of 0xFFFF with footprint 0 stands for a device
// that takes no slots, as the dimmer in patch_and_overlaps does.
RdmFixture fixture(std::uint32_t device, const char* label, int address, int footprint)
{
    RdmFixture made;
    made.uid = {0x7a70, device};
    made.label = QLatin1String(label);
    // The info is optional and has to be filled before the two lines below may write through it.
    made.info = RdmDeviceInfo{};
    made.info->start_address = std::uint16_t(address);
    made.info->footprint = std::uint16_t(footprint);
    return made;
}

} // namespace

// Lets the test tables hold Bytes in a column and QFETCH read them back. It has to stand at global
// scope, after the alias is known.
Q_DECLARE_METATYPE(Bytes)

class TestRdm : public QObject {
    Q_OBJECT

private slots:
    void request_bytes()
    {
        RdmRequest request = get_start_address();
        request.pid = rdm_pid::DEVICE_INFO;
        // The length byte 0x18 is 24: the packet has 26 bytes and the two of the checksum are not
        // counted. The sum of the first 24 is 1593, or 0x0639.
        const Bytes expected = {0xCC, 0x01, 0x18, 0x7A, 0x70, 0xFF, 0xFF, 0xFF, 0x00, 0x7A, 0x70, 0x00, 0x00,
                                0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x60, 0x00, 0x06, 0x39};
        QCOMPARE(encode_rdm_request(request), expected);
        // A SET with data: the length and the PDL count it.
        request.command_class = RdmCommandClass::Set;
        request.pid = rdm_pid::DMX_START_ADDRESS;
        request.data = {0x01, 0x00};
        // Two data bytes raise the length from 24 to 26 and the whole packet from 26 to 28. Byte
        // 20 becomes 0x30, the SET command, and byte 23 is the count of parameter data alone.
        const Bytes set = encode_rdm_request(request);
        QCOMPARE(set.size(), std::size_t(28));
        QCOMPARE(int(set[2]), 26);
        QCOMPARE(int(set[20]), 0x30);
        QCOMPARE(int(set[23]), 2);
    }

    void response_read()
    {
        const auto decoded = decode_rdm_response(START_ADDRESS_ACK, get_start_address());
        // The decoder returns either a response or the reason for refusing it. The reason is
        // fetched with get_if so that a failure prints it; a failed check also leaves the
        // function, so the std::get below cannot throw.
        QVERIFY2(std::holds_alternative<RdmResponse>(decoded), qPrintable(std::get_if<QString>(&decoded) ? *std::get_if<QString>(&decoded) : QString()));
        const RdmResponse& response = std::get<RdmResponse>(decoded);
        QCOMPARE(response.type, RdmResponseType::Ack);
        QCOMPARE(response.pid, rdm_pid::DMX_START_ADDRESS);
        QCOMPARE(response.data, (Bytes{0x00, 0x01}));
        // What the fakes send is what a responder sends.
        QCOMPARE(encode_rdm_response(get_start_address(), RdmResponseType::Ack, Bytes{0x00, 0x01}), START_ADDRESS_ACK);
    }

    // Each row gives a packet and a fragment that its refusal must contain. The fragment matters
    // as much as the refusal: it shows that the intended check fired and not an earlier one.
    void hostile_responses_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QString>("reason");
        Bytes wrong_sum = START_ADDRESS_ACK;
        // Flips the lowest bit of the stored sum, 0xCE to 0xCF, and leaves it so: the fields are
        // right and only the checksum is not.
        wrong_sum.back() ^= 0x01;
        Bytes long_length = START_ADDRESS_ACK;
        // Claims 48 bytes before the checksum in a packet of 28. The sum is not redone, and the
        // reason asked for is the length, so the length has to be judged before the checksum is
        // looked for.
        long_length[2] = 0x30;
        // A NACK reason is two bytes. This packet is encoded with a proper length and checksum
        // around three, so only the payload's size can give it away.
        Bytes bad_nack = encode_rdm_response(get_start_address(), RdmResponseType::NackReason, Bytes{0x00, 0x06, 0x00});
        Bytes garbage(1000);
        // A fixed pattern instead of random bytes, so a failure repeats. Byte 0 is 11, or 0x0B,
        // which is the start code the plain garbage row expects to see named.
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = std::uint8_t(i * 37 + 11);
        Bytes garbage_rdm = garbage;
        // With the two start codes in place the decoder gets as far as byte 2, which is 2 * 37 +
        // 11 = 85: a length that does not fit 1000 bytes.
        garbage_rdm[0] = 0xCC;
        garbage_rdm[1] = 0x01;
        QTest::newRow("nothing") << Bytes{} << "cut short";
        QTest::newRow("cut in the header") << Bytes(START_ADDRESS_ACK.begin(), START_ADDRESS_ACK.begin() + 10) << "cut short";
        // The header is whole and its length of 26 asks for 28 bytes, but 27 are there. Reading
        // the checksum without counting first would run one byte past the end.
        QTest::newRow("checksum cut") << Bytes(START_ADDRESS_ACK.begin(), START_ADDRESS_ACK.end() - 1) << "cut short";
        QTest::newRow("wrong checksum") << wrong_sum << "checksum";
        QTest::newRow("length beyond the data") << long_length << "length";
        // The rows built with changed() carry a valid checksum, so each must be refused for its
        // one altered field: byte 14 ends the source UID, 8 the destination, 15 is the
        // transaction, 16 the response type, 19 ends the sub-device, 20 is the command class and
        // 22 ends the PID.
        QTest::newRow("DMX start code") << changed(0, 0x00) << "start code 00";
        QTest::newRow("another responder") << changed(14, 0x01) << "from 7a70:ffffff01";
        QTest::newRow("to another controller") << changed(8, 0x02) << "to 7a70:00000002";
        QTest::newRow("another transaction") << changed(15, 0x02) << "transaction 2";
        QTest::newRow("SET_RESPONSE to a GET") << changed(20, 0x31) << "command class 31";
        QTest::newRow("another PID") << changed(22, 0x60) << "PID 0x0060";
        QTest::newRow("another sub-device") << changed(19, 0x01) << "sub-device 1";
        QTest::newRow("unknown response type") << changed(16, 0x07) << "unknown type";
        QTest::newRow("NACK of three bytes") << bad_nack << "NACK";
        QTest::newRow("1000 garbage bytes") << garbage << "start code 0B";
        QTest::newRow("1000 garbage bytes after RDM start codes") << garbage_rdm << "length";
    }
    void hostile_responses()
    {
        QFETCH(Bytes, bytes);
        QFETCH(QString, reason);
        const auto decoded = decode_rdm_response(bytes, get_start_address());
        // Checked before the std::get below, which would throw if the decoder had accepted the
        // packet.
        QVERIFY(std::holds_alternative<QString>(decoded));
        QVERIFY2(std::get<QString>(decoded).contains(reason), qPrintable(std::get<QString>(decoded)));
    }

    void branch_answers()
    {
        const Bytes one = encode_rdm_branch_answer(FIXTURE);
        // The encoded answer is 24 bytes: seven of preamble, a separator, twelve for the UID and
        // four for the checksum, each UID and checksum byte being sent as two.
        QCOMPARE(decode_rdm_branch_answer(one).uid, std::optional<RdmUid>(FIXTURE));
        // Without its preamble, as some interfaces hand it on.
        QCOMPARE(decode_rdm_branch_answer(Bytes(one.begin() + 7, one.end())).uid, std::optional<RdmUid>(FIXTURE));
        // Two responders at once: their bits ORed on the line. (Two UIDs one bit apart can OR into
        // one of them, checksum and all: discovery mutes what it decodes, and so proves it.)
        Bytes both = encode_rdm_branch_answer({0x4845, 0x12345678});
        // Both answers have the same length, so one index serves. The ORed bits decode to UID
        // 7a75:ffffff78, whose checksum would be 0x0A5E, while the ORed checksums 0x09E1 and
        // 0x079B give 0x0FFB: the mismatch is what reveals the collision.
        for (std::size_t i = 0; i < both.size(); ++i)
            both[i] |= one[i];
        QVERIFY(!decode_rdm_branch_answer(both).uid);
        QVERIFY(!decode_rdm_branch_answer(Bytes(one.begin(), one.end() - 1)).uid);
        Bytes noise = one;
        // Byte 10 is the first half of the UID's second byte. With this bit gone 0x70 decodes as
        // 0x60, still a plausible UID, and only the checksum tells.
        noise[10] ^= 0x10;
        QVERIFY(!decode_rdm_branch_answer(noise).uid);
        // Preamble bytes without end and no separator: the search for one has to stop at the end
        // of the data.
        QVERIFY(!decode_rdm_branch_answer(Bytes(1000, 0xFE)).uid);
    }

    void uids_and_pids()
    {
        QCOMPARE(parse_rdm_uid("7a70:ffffff00"), std::optional<RdmUid>(FIXTURE));
        QCOMPARE(parse_rdm_uid("7A70:FFFFFF00"), std::optional<RdmUid>(FIXTURE));
        QCOMPARE(FIXTURE.text(), QStringLiteral("7a70:ffffff00"));
        // In order: no colon, nine digits after it, a digit that is not hex, an empty
        // manufacturer, an empty device, and a second colon.
        for (const char* wrong : {"7a70ffffff00", "7a70:fffffff00", "7g70:1", ":1", "7a70:", "7a70:1:2"})
            QVERIFY2(!parse_rdm_uid(QLatin1String(wrong)), wrong);
        // Names are matched without regard to case, and 0x0401 and 1025 are the same number, so
        // all these spellings lead to LAMP_HOURS or DMX_START_ADDRESS.
        QCOMPARE(parse_rdm_pid("lamp_hours"), std::optional<std::uint16_t>(0x0401));
        QCOMPARE(parse_rdm_pid("DMX_START_ADDRESS"), std::optional<std::uint16_t>(0x00F0));
        QCOMPARE(parse_rdm_pid("0x0401"), std::optional<std::uint16_t>(0x0401));
        QCOMPARE(parse_rdm_pid("1025"), std::optional<std::uint16_t>(0x0401));
        // 0x10000 and 65536 are the first values beyond 16 bits. They must be refused, since
        // cutting them down would silently ask for PID 0.
        for (const char* wrong : {"lamp hours", "0x", "0x10000", "65536", ""})
            QVERIFY2(!parse_rdm_pid(QLatin1String(wrong)), wrong);
        QCOMPARE(rdm_nack_text(0x0006), QStringLiteral("Data out of range"));
        QCOMPARE(rdm_nack_text(0x0000), QStringLiteral("Unknown PID"));
        QCOMPARE(rdm_nack_text(0x0004), QStringLiteral("Write protect"));
        // A reason without a known name keeps its number in the text, so nothing the responder
        // said is lost.
        QCOMPARE(rdm_nack_text(0x0123), QStringLiteral("NACK reason 0x0123"));
    }

    void parameter_payloads()
    {
        // The payload is 19 bytes, high byte first: the category 0x0102 is at 4, the footprint
        // 0x0011 = 17 at 10, and the count of personalities, 4, at 13.
        const Bytes info = {0x01, 0x00, 0x00, 0x05, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00,
                            0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00};
        const std::optional<RdmDeviceInfo> parsed = parse_rdm_device_info(info);
        QVERIFY(parsed);
        QCOMPARE(parsed->footprint, 17);
        QCOMPARE(rdm_category_text(parsed->category), QStringLiteral("Moving yoke fixture"));
        QCOMPARE(int(parsed->personalities), 4);
        // One byte short is refused whole; no partly filled info is returned.
        QVERIFY(!parse_rdm_device_info(Bytes(info.begin(), info.end() - 1)));
        // Labels end at a NUL; what follows it, and control characters, are no part of them.
        QCOMPARE(parse_rdm_text(Bytes{'S', 'p', 'o', 't', '\n', '1', 0, 'x'}), QStringLiteral("Spot1"));
        // The range's lower end, 0xFFD8, is signed 16-bit and means -40; read as unsigned it would
        // be 65496. The upper end is 0x0064 = 100, and the text starts at byte 13.
        const Bytes sensor = {0x00, 0x00, 0x01, 0x00, 0xFF, 0xD8, 0x00, 0x64, 0x00, 0x00, 0x00, 0x50, 0x03, 'T', 'e', 'm', 'p'};
        const std::optional<RdmSensorDefinition> definition = parse_rdm_sensor_definition(sensor);
        QVERIFY(definition);
        QCOMPARE(definition->range_min, -40);
        QCOMPARE(definition->description, QStringLiteral("Temp"));
        QCOMPARE(rdm_sensor_text(*definition, RdmSensorValue{0, 25}), QStringLiteral("Temp: 25 °C (range -40 to 100 °C)"));
        QCOMPARE(rdm_sensor_text(*definition, std::nullopt), QStringLiteral("Temp: no value (range -40 to 100 °C)"));
        // A status message takes nine bytes, so ten are one message and a stray byte, and the
        // answer is refused rather than cut to the first.
        QVERIFY(!parse_rdm_status_messages(Bytes(10)));
        // Sub-device 0, type 0x04 for an error, message 0x0021, then the two values 1 and 0x005A =
        // 90 that end up in brackets.
        const auto status = parse_rdm_status_messages(Bytes{0x00, 0x00, 0x04, 0x00, 0x21, 0x00, 0x01, 0x00, 0x5A});
        QVERIFY(status && status->size() == 1);
        QCOMPARE(rdm_status_text(status->front()), QStringLiteral("error: over temperature (1, 90)"));
    }

    // A reading in its unit, the prefix applied to the value; E1.20's undefined range ends unnamed.
    void sensor_readings_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("text");
        // OLA's dummy responder: load average in hundredths, no unit, no upper end given.
        QTest::newRow("centi, no unit") << 0x00 << 0x02 << 0 << 32767 << 246 << "Load: 2.46 (range from 0.00)";
        // -32768 and 32767 are the ends that mean "not given". They are recognised before the
        // prefix is applied, each on its own: the next row lacks only the lower one.
        QTest::newRow("no range given") << 0x00 << 0x00 << -32768 << 32767 << 7 << "Load: 7 (no range given)";
        QTest::newRow("no lower end") << 0x01 << 0x00 << -32768 << 120 << -5 << "Load: -5 °C (range up to 120 °C)";
        // The prefix also sets the number of decimals: thousandths keep three, so 1500 reads
        // 1.500, and the range's ends are scaled in the same way as the value.
        QTest::newRow("milli") << 0x02 << 0x03 << 0 << 24000 << 1500 << "Load: 1.500 V DC (range 0.000 to 24.000 V DC)";
        // A multiplying prefix adds no decimals: 3 in thousands is 3000, and the upper end 10
        // becomes 10000.
        QTest::newRow("kilo") << 0x0A << 0x13 << 0 << 10 << 3 << "Load: 3000 W (range 0 to 10000 W)";
        QTest::newRow("deci, negative") << 0x01 << 0x01 << -400 << 1000 << -12 << "Load: -1.2 °C (range -40.0 to 100.0 °C)";
    }
    void sensor_readings()
    {
        QFETCH(int, unit);
        QFETCH(int, prefix);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, raw);
        QFETCH(QString, text);
        RdmSensorDefinition definition;
        definition.unit = std::uint8_t(unit);
        definition.prefix = std::uint8_t(prefix);
        definition.range_min = std::int16_t(low);
        definition.range_max = std::int16_t(high);
        definition.description = "Load";
        // The table holds ints; the casts bring them to the signed 16 bits of the payload, so -12
        // stays negative.
        QCOMPARE(rdm_sensor_text(definition, RdmSensorValue{1, std::int16_t(raw)}), text);
    }

    // Every PID's answer in words and as JSON, from its bytes; a length that is not the PID's is
    // not decoded (the caller shows the bytes).
    void answers_in_words_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<QStringList>("lines");
        // The keys stand in alphabetical order because QJsonObject keeps them sorted; an
        // expectation written in another order would never match. An answer that is not decoded
        // shows as an empty list of lines together with "null".
        QTest::addColumn<QString>("json");
        QTest::newRow("lamp hours, one") << 0x0401 << Bytes{0, 0, 0, 1} << QStringList{"1 hour"} << R"({"hours":1})";
        QTest::newRow("device hours") << 0x0400 << Bytes{0, 0, 0x01, 0x00} << QStringList{"256 hours"} << R"({"hours":256})";
        // Hours are four bytes. Two are not read as a smaller number but left undecoded.
        QTest::newRow("lamp hours, short") << 0x0401 << Bytes{0, 1} << QStringList{} << "null";
        QTest::newRow("supported parameters") << 0x0050 << Bytes{0x00, 0x60, 0x80, 0x01}
                                              << QStringList{"0x0060 DEVICE_INFO", "0x8001 (manufacturer's)"}
                                              << R"({"pids":["DEVICE_INFO","0x8001"]})";
        // 0xFFFF means that the device has no start address, so the JSON has null rather than
        // 65535.
        QTest::newRow("start address, none") << 0x00F0 << Bytes{0xFF, 0xFF} << QStringList{"DMX address none"} << R"({"dmx_address":null})";
        QTest::newRow("personality") << 0x00E0 << Bytes{2, 4} << QStringList{"Personality 2 of 4"} << R"({"personalities":4,"personality":2})";
        // One byte for the personality, two for its footprint, and the rest is the name, without a
        // terminator.
        QTest::newRow("personality description")
            << 0x00E1 << Bytes{2, 0x00, 0x05, 'B', 'a', 's', 'i', 'c'} << QStringList{"Personality 2: Basic, 5 slots"}
            << R"({"description":"Basic","footprint":5,"personality":2})";
        // Five bytes for each slot: offset (2), type (1), then two whose meaning hangs on the
        // type. For a primary slot they are the label, here 1 for intensity; for a secondary one,
        // the slot it belongs to, hence "fine control of slot 0".
        QTest::newRow("slot info") << 0x0120 << Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00}
                                   << QStringList{"Slot 0: primary, intensity", "Slot 1: fine control of slot 0"}
                                   << R"({"slots":[{"label_id":1,"offset":0,"text":"primary, intensity","type":0},)"
                                      R"({"label_id":0,"offset":1,"text":"fine control of slot 0","type":1}]})";
        QTest::newRow("slot info, a slot cut short") << 0x0120 << Bytes{0x00, 0x00, 0x00, 0x00} << QStringList{} << "null";
        QTest::newRow("lamp state") << 0x0403 << Bytes{0x01} << QStringList{"Lamp: on"} << R"({"lamp_state":"on"})";
        QTest::newRow("pan invert") << 0x0600 << Bytes{0x01} << QStringList{"Pan invert: on"} << R"({"pan_invert":true})";
        // Only 0 and 1 are a switch; 7 is not taken for "on".
        QTest::newRow("identify, not a switch") << 0x1000 << Bytes{0x07} << QStringList{} << "null";
        QTest::newRow("real-time clock") << 0x0603 << Bytes{0x07, 0xEB, 1, 3, 0, 24, 39} << QStringList{"2027-01-03 00:24:39"}
                                         << R"({"time":"2027-01-03 00:24:39"})";
        // Here empty data is a valid answer and says that there is nothing to report, unlike the
        // undecoded rows, which have no lines.
        QTest::newRow("no status messages") << 0x0030 << Bytes{} << QStringList{"No status messages"} << R"({"messages":[]})";
        QTest::newRow("a label") << 0x0082 << Bytes{'S', 'p', 'o', 't'} << QStringList{"Spot"} << R"({"text":"Spot"})";
        // After the sensor's number come four signed 16-bit values: present 0x00F6 = 246, lowest
        // 0, highest 0x012C = 300, recorded 0. Without a definition there is no unit or prefix, so
        // they stay raw.
        QTest::newRow("sensor value, no definition") << 0x0201 << Bytes{0, 0x00, 0xF6, 0, 0, 0x01, 0x2C, 0, 0}
                                                     << QStringList{"Sensor 0: 246", "Lowest 0, highest 300, recorded 0"}
                                                     << R"({"highest":300,"lowest":0,"present":246,"recorded":0,"sensor":0})";
        QTest::newRow("a PID no standard names") << 0x8001 << Bytes{0x30} << QStringList{} << "null";
    }
    void answers_in_words()
    {
        QFETCH(int, pid);
        QFETCH(Bytes, data);
        QFETCH(QStringList, lines);
        QFETCH(QString, json);
        const RdmDecoded decoded = rdm_decode(std::uint16_t(pid), data);
        QCOMPARE(decoded.lines, lines);
        // A null value is spelled out by hand, since QJsonDocument takes only an object or an
        // array. Decoded values are compared as objects; one of another kind would come out here
        // as an empty object.
        const QString value = decoded.value.isNull() ? QStringLiteral("null")
                                                     : QString::fromUtf8(QJsonDocument(decoded.value.toObject()).toJson(QJsonDocument::Compact));
        QCOMPARE(value, json);
    }

    // What a GET takes after its PID, read from the words typed.
    void parameter_data_from_words_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<QString>("why"); // empty: read
        QTest::newRow("a sensor") << "sensor_value" << QStringList{"3"} << Bytes{3} << "";
        QTest::newRow("a personality") << "dmx_personality_description" << QStringList{"2"} << Bytes{2} << "";
        // A slot is two bytes, high byte first: 300 is 0x012C. A sensor or a personality is a
        // single byte.
        QTest::newRow("a slot, two bytes") << "slot_description" << QStringList{"300"} << Bytes{0x01, 0x2C} << "";
        QTest::newRow("a status type by name") << "status_messages" << QStringList{"Error"} << Bytes{0x04} << "";
        QTest::newRow("a PID by name") << "parameter_description" << QStringList{"lamp_hours"} << Bytes{0x04, 0x01} << "";
        QTest::newRow("bytes of a PID no standard names") << "0x8123" << QStringList{"01", "ff"} << Bytes{0x01, 0xFF} << "";
        QTest::newRow("nothing, for a PID that takes nothing") << "lamp_hours" << QStringList{} << Bytes{} << "";
        QTest::newRow("a sensor missing") << "sensor_definition" << QStringList{} << Bytes{} << "sensor_definition takes SENSOR: 0 to 254";
        // 255 would fit the byte but lies outside the range the PID is offered with, so the limit
        // is checked apart from the size.
        QTest::newRow("a sensor out of range") << "sensor_value" << QStringList{"255"} << Bytes{}
                                               << "sensor_value takes SENSOR: 0 to 254, not \"255\"";
        QTest::newRow("two where one goes") << "sensor_value" << QStringList{"1", "2"} << Bytes{} << "sensor_value takes one SENSOR, not \"1 2\"";
        QTest::newRow("data nothing takes") << "device_info" << QStringList{"1"} << Bytes{} << "device_info takes no parameter data, not \"1\"";
        // With no standard name there is nothing to go by but bytes, each word being one in hex;
        // 1ff is beyond 0xFF.
        QTest::newRow("a byte that is none") << "0x8123" << QStringList{"1ff"} << Bytes{}
                                             << "0x8123 takes its data as bytes in hex, such as 01 ff, not \"1ff\"";
    }
    void parameter_data_from_words()
    {
        QFETCH(QString, pid);
        QFETCH(QStringList, words);
        QFETCH(Bytes, data);
        QFETCH(QString, why);
        QString said;
        // The PID is dereferenced unchecked, so a row must name one that parse_rdm_pid knows or
        // can read as a number.
        const std::optional<std::vector<std::uint8_t>> read = rdm_get_data(*parse_rdm_pid(pid), words, said);
        QCOMPARE(said, why);
        // No data and a refusal are different results: lamp_hours without words gives an empty
        // vector, a refusal gives no vector at all and fills the reason.
        QCOMPARE(read.has_value(), why.isEmpty());
        if (read)
            QCOMPARE(*read, data);
    }

    void session_follows_the_responder_data()
    {
        QTest::addColumn<int>("script");
        QTest::addColumn<QString>("outcome"); // the data read as hex, or the failure's words
        QTest::addColumn<int>("requests");
        QTest::newRow("ACK") << 0 << "0001" << 1;
        QTest::newRow("ACK_TIMER, then the queued answer") << 1 << "0001" << 3;
        QTest::newRow("ACK_OVERFLOW joined") << 2 << "00010203" << 2;
        QTest::newRow("NACK in words") << 3 << "7a70:ffffff00 refused DMX_START_ADDRESS: Data out of range" << 1;
        QTest::newRow("no answer named") << 4 << "7a70:ffffff00 did not answer DMX_START_ADDRESS" << 1;
        QTest::newRow("malformed NACK") << 5 << "7a70:ffffff00 answered DMX_START_ADDRESS with a malformed NACK" << 1;
        // The timer is in tenths of a second: at 0.1 s a turn, 50 waits use up the 5 s, and with
        // the first request that makes 51.
        QTest::newRow("ACK_TIMER for ever") << 6 << "7a70:ffffff00 did not answer DMX_START_ADDRESS in 5 s" << 51;
    }
    void session_follows_the_responder()
    {
        QFETCH(int, script);
        QFETCH(QString, outcome);
        QFETCH(int, requests);
        ScriptedTransport line;
        const auto pid = rdm_pid::DMX_START_ADDRESS;
        switch (script) {
        case 0: line.replies = {answer(RdmResponseType::Ack, pid, {0, 1})}; break;
        case 1:
            // The responder asks for 0.2 s; a queued-message request first finds nothing queued.
            line.replies = {answer(RdmResponseType::AckTimer, pid, {0, 2}), answer(RdmResponseType::Ack, rdm_pid::STATUS_MESSAGES, {}),
                            answer(RdmResponseType::Ack, pid, {0, 1})};
            break;
        case 2: line.replies = {answer(RdmResponseType::AckOverflow, pid, {0, 1}), answer(RdmResponseType::Ack, pid, {2, 3})}; break;
        case 3: line.replies = {answer(RdmResponseType::NackReason, pid, {0, 6})}; break;
        case 4: break;
        case 5: line.replies = {answer(RdmResponseType::NackReason, pid, {6})}; break;
        case 6:
            // More replies than the session will take. If the script ran dry first, the failure
            // would be a plain missing answer, without the 5 s.
            for (int i = 0; i < 100; ++i)
                line.replies.push_back(answer(RdmResponseType::AckTimer, pid, {0, 1}));
            break;
        }
        std::chrono::milliseconds paused{0};
        // The session calls this in place of sleeping, so the waits are added up and the test
        // takes no real time, even for the 5 s case.
        RdmSession session(line, [&](std::chrono::milliseconds time) { paused += time; });
        QString got;
        try {
            const Bytes data = session.get(FIXTURE, pid);
            // The data as hex and the words of a failure share one string, so a single column
            // holds either outcome.
            got = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())).toHex());
        } catch (const RdmFailure& failure) {
            got = failure.message();
        }
        QCOMPARE(got, outcome);
        QCOMPARE(int(line.asked.size()), requests);
        if (script == 1) {
            // Safe to index because the count of requests was compared above, and a mismatch there
            // ends the test.
            QCOMPARE(line.asked[1].pid, rdm_pid::QUEUED_MESSAGE);
            QCOMPARE(paused, std::chrono::milliseconds(300)); // as asked, then a tenth more for the empty queue
        }
    }

    // Closing while a discovery runs on: it ends at once, and identify is switched off where it was
    // switched on, as the last thing said to the line.
    void a_runner_closes_promptly_and_leaves_nothing_identifying()
    {
        auto line = std::make_shared<EndlessRecord>();
        // The runner's opener moves this pointer out, so it works once; a second call would hand
        // over null. It is captured by reference, as are the list and the flag, and so they are
        // declared before the runner and outlive it.
        std::unique_ptr<RdmTransport> owned = std::make_unique<EndlessLine>(line);
        Mailbox mailbox;
        QStringList failures;
        bool identified = false;
        {
            RdmRunner runner([&owned] { return std::move(owned); }, mailbox.address(),
                             [&failures](const QString& message) { failures << message; });
            runner.identify(RdmTarget{FIXTURE}, true, [&identified] { identified = true; });
            // Waits for the SET to be acknowledged before the discovery takes over the line.
            // QTRY_VERIFY keeps the event loop turning meanwhile.
            QTRY_VERIFY(identified);
            runner.run([](RdmSession& session) { session.discover(true); });
            // Without this the runner might close before the discovery had begun, and the test
            // would pass without having interrupted anything.
            QTRY_VERIFY(line->discovering.load());
        } // the runner closes here, and must not wait for the discovery's end
        // The block's end has destroyed the runner and ended its thread, so the list can be read
        // without a lock. Two entries are expected: identify on, then off after the interrupted
        // discovery.
        QCOMPARE(int(line->sets.size()), 2);
        QCOMPARE(line->sets[0], (std::pair<std::uint16_t, Bytes>{rdm_pid::IDENTIFY_DEVICE, {1}}));
        QCOMPARE(line->sets[1], (std::pair<std::uint16_t, Bytes>{rdm_pid::IDENTIFY_DEVICE, {0}}));
        // Lets anything still queued for this thread arrive, so that a late failure would be seen
        // by the check that follows.
        QCoreApplication::processEvents();
        QCOMPARE(failures, QStringList{}); // nobody waits to hear of the stop
    }

    void patch_and_overlaps()
    {
        // Given out of order to show the sorting: by address, and among the three at 1 by UID. The
        // Par at 18 touches the end of the light, 1 + 17 - 1 = 17, without overlapping it.
        const RdmPatch patch = rdm_patch({fixture(0xffffff02, "Dummy Moving Light", 1, 17), fixture(0xffffff01, "Dummy Dimmer", 0xFFFF, 0),
                                          fixture(0xffffff00, "Dummy Device", 1, 5), fixture(0xffffff04, "Dummy Adv Dimmer", 1, 12),
                                          fixture(0xffffff07, "Par", 18, 4), fixture(0xffffff08, "Wash", 510, 16)});
        QStringList overlaps;
        for (const RdmOverlap& overlap : patch.overlaps)
            overlaps << overlap.text();
        QCOMPARE(overlaps, (QStringList{"Dummy Device (1–5) overlaps Dummy Moving Light (1–17) on 1–5",
                                        "Dummy Device (1–5) overlaps Dummy Adv Dimmer (1–12) on 1–5",
                                        "Dummy Moving Light (1–17) overlaps Dummy Adv Dimmer (1–12) on 1–12"}));
        // 16 slots from 510 would run to 525; the range is cut at 512, the last slot of a
        // universe. The Wash is last because its address is the highest.
        QCOMPARE(patch.placed.back().text(), QStringLiteral("Wash (510–512)"));
        QCOMPARE(int(patch.unplaced.size()), 1);
        QCOMPARE(patch.unplaced.front().name, QStringLiteral("Dummy Dimmer"));
    }
};

QTEST_GUILESS_MAIN(TestRdm)
#include "test_rdm.moc"
