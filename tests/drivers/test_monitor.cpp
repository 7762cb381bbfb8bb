// Receiving: sACN data and discovery packets, ArtDmx and an Enttec Pro's messages read from
// anyone's bytes, and what a receiver makes of the sources on one universe (priority,
// highest-takes-precedence, sequence, time-outs), on literal packets and a hand-stepped clock; the
// Enttec Pro's reading thread on a fake wire.

#include <QtTest>

#include "monitor/EnttecProInput.h"
#include "monitor/MonitorMerge.h"
#include "protocol/SacnDiscovery.h"
#include "protocol/EnttecProMessages.h"
#include "support/WireFakes.h"

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = MonitorSource::Clock;

namespace {

constexpr std::uint32_t CONSOLE_A = 0x0A000005, CONSOLE_B = 0x0A000006, CONSOLE_C = 0x0A000007;

// Fills the whole CID with `id`, so two sources are the same to a merge when their ids are equal,
// whatever their names.
SacnSource source_named(const QString& name, std::uint8_t id)
{
    SacnSource source;
    source.cid.fill(id);
    source.name = name;
    return source;
}

// Builds the datagram with the sender's own encoder, so these tests also hold encoder and parser
// to one layout. The bytes are copied out because `packet` ends with the call.
Bytes sacn(const SacnSource& source, int priority, int universe, std::uint8_t sequence, Bytes levels,
           std::uint8_t options = 0)
{
    SacnPacket packet(source, priority);
    const auto& bytes = packet.encode(universe, sequence, options, levels);
    return Bytes(bytes.begin(), bytes.end());
}

// Takes its own copy of the bytes, so one valid packet can be the base of many rows. `at` is not
// checked and must lie within the packet.
Bytes with(Bytes bytes, std::size_t at, std::uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

// `bytes` cut to `size`, the layers' lengths left as they were.
Bytes cut(Bytes bytes, std::size_t size)
{
    // A larger size would pad with zeros instead of cutting; callers pass a size below the
    // packet's own.
    bytes.resize(size);
    return bytes;
}

// Gives a full frame of CHANNELS levels with the unnamed ones at 0. More than CHANNELS values
// would write past the end.
Bytes levels_of(std::initializer_list<int> first)
{
    Bytes levels(CHANNELS, 0);
    std::size_t i = 0;
    for (const int level : first)
        levels[i++] = static_cast<std::uint8_t>(level);
    return levels;
}

// Turns the start of a frame into a list of ints, which QCOMPARE can set against a literal.
// `count` must not exceed CHANNELS.
QList<int> first_levels(const std::array<std::uint8_t, CHANNELS>& levels, int count)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values << int(levels[std::size_t(i)]);
    return values;
}

// Puts the warning flag into the text, so one comparison of the list checks wording, severity,
// order and the absence of further lines.
QStringList texts(const std::vector<MonitorLine>& lines)
{
    QStringList list;
    for (const MonitorLine& line : lines)
        list << (line.warning ? "warning: " : "") + line.text;
    return list;
}

// A label-5 message: status, start code, slots.
Bytes received(std::uint8_t status, std::uint8_t start_code, const Bytes& levels)
{
    Bytes data{status, start_code};
    data.insert(data.end(), levels.begin(), levels.end());
    return encode_enttec_pro_message(ENTTEC_PRO_RECEIVED_DMX, data);
}

Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the messages in `stream` add up to, fed `piece` bytes at a time.
DmxInputBatch batch_of(const Bytes& stream, std::size_t piece, long long* broken = nullptr)
{
    // One parser serves the whole stream: a message that starts in one piece and ends in a later
    // one is only whole if the parser keeps its state between calls to `feed`.
    EnttecProParser parser;
    DmxInputBatch batch;
    // `piece` must be above 0, or `at` would stand still. The last piece is what remains: 11 bytes
    // in pieces of 7 are fed as 7 and 4.
    for (std::size_t at = 0; at < stream.size(); at += piece)
        parser.feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)),
                    [&](std::uint8_t label, std::span<const std::uint8_t> data) {
                        if (label == ENTTEC_PRO_RECEIVED_DMX)
                            if (const auto message = parse_enttec_pro_received(data))
                                batch.take(*message);
                    });
    // Read after the last piece, since the count grows while the stream is fed. Callers that do
    // not care pass nothing.
    if (broken)
        *broken = parser.broken();
    return batch;
}

} // namespace

// Lets QVariant hold the type, which the test data columns and QFETCH rely on. It has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Bytes)

class TestMonitor : public QObject {
    Q_OBJECT

    Clock::time_point now = Clock::time_point(std::chrono::hours(1));
    // Every merge in these tests appends what it has to say here; the tests compare the whole list
    // or search it.
    std::vector<MonitorLine> lines;

private slots:
    // Qt Test calls this before each test function and each data row. `now` is not set back, and
    // some tests move it on, so a test may only use times relative to it.
    void init() { lines.clear(); }

    // Each rejected row departs from one valid packet in a single respect, so a row that fails
    // points to the one check concerned.
    void sacn_data_packets_data()
    {
        QTest::addColumn<Bytes>("datagram");
        QTest::addColumn<int>("count"); // levels; -1: no packet
        const SacnSource a = source_named("Console A", 1);
        const Bytes full = sacn(a, 100, 1, 7, levels_of({10, 20}));
        QTest::newRow("a whole packet") << full << 512;
        // A short universe: the layers' lengths and the slot count say 24 levels.
        Bytes shorter = cut(full, 126 + 24);
        // Each layer's length counts from its own first byte to the end of the packet, under a top
        // nibble of 7. With 150 bytes in all, the root layer says 150 - 16 = 134, the framing
        // layer 112 and the last layer 35. All three fit the low byte, so the high byte is 0x70
        // alone.
        shorter[16] = 0x70, shorter[17] = std::uint8_t(shorter.size() - 16);
        shorter[38] = 0x70, shorter[39] = std::uint8_t(shorter.size() - 38);
        shorter[115] = 0x70, shorter[116] = std::uint8_t(shorter.size() - 115);
        // The slot count includes the start code: 25 stands for 1 start code and 24 levels.
        shorter[123] = 0, shorter[124] = 25;
        QTest::newRow("24 levels, lengths that say so") << shorter << 24;
        QTest::newRow("truncated, lengths for 512") << cut(full, 400) << -1;
        // The start code is at offset 125, so a packet of 125 bytes ends just before it.
        QTest::newRow("truncated before the start code") << cut(full, 125) << -1;
        // Too long is refused as well as too short: the lengths must match the datagram exactly.
        // ArtDmx is read more loosely, see its trailing bytes row.
        QTest::newRow("one byte too many") << [&] { Bytes b = full; b.push_back(0); return b; }() << -1;
        QTest::newRow("another ACN identifier") << with(full, 4, 'B') << -1;
        QTest::newRow("an extended root vector") << with(full, 21, 0x08) << -1;
        // The whole packet has 638 bytes, so the framing length is 600, or 0x258. Taking 1 from
        // the low byte gives 599 without touching the high one, while the other layers still agree
        // with the datagram.
        QTest::newRow("framing length off by one") << with(full, 39, std::uint8_t(full[39] - 1)) << -1;
        QTest::newRow("framing vector of a sync packet") << with(full, 43, 0x01) << -1;
        // The count goes from 513 to 514, one slot more than the datagram holds.
        QTest::newRow("slot count beyond the packet") << with(full, 124, std::uint8_t(full[124] + 1)) << -1;
        QTest::newRow("address type not 0xa1") << with(full, 118, 0xA2) << -1;
        // Priorities run from 0 to 200, so this is the first value out of range.
        QTest::newRow("priority 201") << with(full, 108, 201) << -1;
        QTest::newRow("universe 0") << with(with(full, 113, 0), 114, 0) << -1;
        // The universe is stored high byte first: 0xFA00 is 64000, one above the highest universe
        // sACN data may use.
        QTest::newRow("universe 64000") << with(with(full, 113, 0xFA), 114, 0x00) << -1;
        QTest::newRow("empty") << Bytes{} << -1;
    }
    void sacn_data_packets()
    {
        QFETCH(Bytes, datagram);
        QFETCH(int, count);
        const std::optional<SacnData> data = parse_sacn_data(datagram);
        // Must come before anything reads `data`: rows with -1 end at the return below, so an
        // empty optional is never dereferenced.
        QCOMPARE(data.has_value(), count >= 0);
        if (!data)
            return;
        QCOMPARE(int(data->levels.size()), count);
        QCOMPARE(data->source_name, QString("Console A"));
        QCOMPARE(data->priority, 100);
        QCOMPARE(data->universe, 1);
        QCOMPARE(int(data->sequence), 7);
        QCOMPARE(int(data->levels[0]), 10);
        QCOMPARE(int(data->levels[1]), 20);
        // The name given here is empty because only the CID is compared; id 1 is what the data
        // rows used.
        QCOMPARE(data->cid, source_named("", 1).cid);
    }

    void sacn_source_names_data()
    {
        QTest::addColumn<Bytes>("field"); // the 64 bytes of the name field
        QTest::addColumn<QString>("name");
        // Zero filled, so the shorter text copied in below is terminated without further work.
        Bytes plain(64, 0);
        std::string text = "Console A";
        std::copy(text.begin(), text.end(), plain.begin());
        QTest::newRow("plain") << plain << "Console A";
        // All 64 bytes are text, so the reader has to stop at the end of the field and not run on
        // into the priority that follows it.
        QTest::newRow("no terminator") << Bytes(64, 'x') << QString(64, 'x');
        Bytes controls = plain;
        // Replaces the n, the l and the final A of "Console A" with a line feed, an escape and a
        // delete. Dropping them leaves "Cosoe" and a space.
        controls[2] = '\n', controls[5] = 0x1B, controls[8] = 0x7F;
        QTest::newRow("control characters") << controls << "Cosoe ";
        Bytes broken = plain;
        // 0xC3 announces a two-byte character, but the o after it cannot continue one. The byte
        // becomes one replacement character and the o is kept.
        broken[0] = 0xC3; // half a character
        QTest::newRow("broken UTF-8") << broken << QString::fromUtf8("\xEF\xBF\xBD") + "onsole A";
    }
    void sacn_source_names()
    {
        QFETCH(Bytes, field);
        QFETCH(QString, name);
        Bytes packet = sacn(source_named("", 1), 100, 1, 0, {});
        // Overwrites the field in place, so the packet's size and the lengths in its layers stay
        // valid and only the name is on trial.
        std::copy(field.begin(), field.end(), packet.begin() + SACN_SOURCE_NAME_AT);
        // Spaces at the ends do not survive the reading: once the control characters are gone,
        // "Cosoe " is expected as "Cosoe".
        QCOMPARE(parse_sacn_data(packet)->source_name, name.trimmed());
    }

    void sacn_discovery_pages()
    {
        const SacnSource a = source_named("Console A", 1);
        std::vector<int> many;
        // Descending order on purpose: the pages have to come out ascending, with 1 at the front
        // of the first and 600 at the back of the second.
        for (int universe = 600; universe > 0; --universe)
            many.push_back(universe);
        many.push_back(5); // once only
        const auto pages = encode_sacn_discovery(a, many);
        // The 601 entries hold 600 different universes. A page takes 512, so the second carries
        // the other 88.
        QCOMPARE(int(pages.size()), 2);
        const auto first = parse_sacn_discovery(pages[0]);
        const auto second = parse_sacn_discovery(pages[1]);
        QVERIFY(first && second);
        QCOMPARE(first->source_name, QString("Console A"));
        QCOMPARE(first->cid, a.cid);
        QCOMPARE(first->page, 0);
        QCOMPARE(first->last_page, 1);
        QCOMPARE(int(first->universes.size()), 512);
        QCOMPARE(first->universes.front(), 1);
        QCOMPARE(second->universes.back(), 600);
        QCOMPARE(int(first->universes.size() + second->universes.size()), 600);
        // One universe: a 122-byte page.
        const auto one = encode_sacn_discovery(a, {7});
        QCOMPARE(int(one.size()), 1);
        // 120 bytes come before the list and each universe takes 2. The cut to 121 bytes below
        // therefore leaves half a universe number.
        QCOMPARE(int(one[0].size()), 122);
        QCOMPARE(parse_sacn_discovery(one[0])->universes, std::vector<int>{7});
        // Hostile pages: cut, an odd length, page beyond the last, a data packet.
        QVERIFY(!parse_sacn_discovery(cut(one[0], 121)));
        // Offset 118 holds the page number. This list has one page, so its last page is 0 and page
        // 2 cannot exist.
        QVERIFY(!parse_sacn_discovery(with(one[0], 118, 2)));
        QVERIFY(!parse_sacn_discovery(sacn(a, 100, 1, 0, {})));
        // Data and discovery packets arrive by the same route, so each parser has to refuse the
        // other's kind.
        QVERIFY(!parse_sacn_data(one[0]));
    }

    void artdmx_data()
    {
        QTest::addColumn<Bytes>("datagram");
        QTest::addColumn<int>("length"); // -1: no packet
        const Bytes full = encode_artdmx(5, levels_of({1, 2, 3}));
        QTest::newRow("512 levels") << full << 512;
        QTest::newRow("2 levels") << encode_artdmx(5, Bytes{1, 2}) << 2;
        // ArtDmx carries at least 2 levels and at most 512; this row and the next are the nearest
        // values outside.
        QTest::newRow("1 level") << encode_artdmx(5, Bytes{1}) << -1;
        QTest::newRow("513 levels") << encode_artdmx(5, Bytes(513, 1)) << -1;
        QTest::newRow("length beyond the datagram") << cut(full, 400) << -1;
        // Offset 11 is the low byte of the protocol version, which is 14 in Art-Net 4 and before;
        // an older number is refused.
        QTest::newRow("protocol 13") << with(full, 11, 13) << -1;
        // The opcode is stored low byte first, so changing offset 9 alone turns 0x5000 into
        // 0x2000.
        QTest::newRow("an ArtPoll's opcode") << with(full, 9, 0x20) << -1;
        QTest::newRow("header alone") << cut(full, 18) << -1;
        // Bytes after the stated length are ignored here, so the result is still 512 levels and
        // the added 9 is not one of them.
        QTest::newRow("trailing bytes") << [&] { Bytes b = full; b.push_back(9); return b; }() << 512;
    }
    void artdmx()
    {
        QFETCH(Bytes, datagram);
        QFETCH(int, length);
        const auto dmx = parse_artdmx(datagram);
        QCOMPARE(dmx.has_value(), length >= 0);
        if (!dmx)
            return;
        QCOMPARE(int(dmx->levels.size()), length);
        // Universes are counted from 1 and Port-Addresses from 0, which makes 5 into 4.
        QCOMPARE(int(dmx->port_address.bits()), 4); // universe 5
        QCOMPARE(int(dmx->levels[0]), 1);
        // Net's top bit is no part of a Port-Address.
        QCOMPARE(int(parse_artdmx(with(datagram, 15, 0x80))->port_address.bits()), 4);
    }

    // The highest priority wins; equal priorities merge highest-takes-precedence, with one warning.
    void sacn_priority_and_merge()
    {
        SacnMerge merge(1);
        const auto a = source_named("Console A", 1), b = source_named("Media Server", 2), c = source_named("Backup", 3);
        QVERIFY(merge.take(*parse_sacn_data(sacn(a, 100, 1, 1, levels_of({200, 10, 0}))), CONSOLE_A, now, lines));
        QVERIFY(merge.take(*parse_sacn_data(sacn(b, 100, 1, 1, levels_of({50, 90, 0}))), CONSOLE_B, now, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{200, 90, 0}));
        // A source's new frame replaces its old one: channel 1 falls from 200 to 100, the higher
        // of 100 and 50. A merge that only ever raised levels would stay at 200.
        QVERIFY(merge.take(*parse_sacn_data(sacn(a, 100, 1, 2, levels_of({100, 10, 0}))), CONSOLE_A, now, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{100, 90, 0}));
        // Priority comes before level: the zeros of the source at 150 win over the 100 and 90 of
        // those at 100.
        QVERIFY(merge.take(*parse_sacn_data(sacn(c, 150, 1, 1, levels_of({0, 0, 7}))), CONSOLE_C, now, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{0, 0, 7}));
        QVERIFY(!merge.take(*parse_sacn_data(sacn(c, 150, 2, 2, levels_of({9}))), CONSOLE_C, now, lines)); // another universe
        // A terminated stream drops its source at once, without waiting for the time-out. The call
        // returns true because the output changes, back to the two sources at 100.
        QVERIFY(merge.take(*parse_sacn_data(sacn(c, 150, 1, 2, {}, SACN_STREAM_TERMINATED)), CONSOLE_C, now, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{100, 90, 0}));
        // The conflict is announced twice: it ended when the source at 150 took over and began
        // again when that source left.
        QCOMPARE(texts(lines), (QStringList{
            "sACN source found: Console A (10.0.0.5) priority 100",
            "sACN source found: Media Server (10.0.0.6) priority 100",
            "warning: Two sACN sources at priority 100 on universe 1: levels are merged and fixtures may flicker",
            "sACN source found: Backup (10.0.0.7) priority 150",
            "warning: sACN source lost: Backup (10.0.0.7) (stream terminated)",
            "warning: Two sACN sources at priority 100 on universe 1: levels are merged and fixtures may flicker",
        }));
        QCOMPARE(int(merge.sources().size()), 2);
    }

    // A packet within the 20 before the last one is out of order: dropped and counted. Art-Net
    // counts 1 to 255 and round to 1; its 0 says the sender does not count, and is always taken.
    void sequence_data()
    {
        QTest::addColumn<bool>("is_sacn");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("taken");
        for (const bool is_sacn : {true, false}) {
            const char* kind = is_sacn ? "sACN" : "Art-Net";
            QTest::addRow("%s: the next", kind) << is_sacn << 10 << 11 << true;
            // Modulo 256, 200 is also 66 behind 10. That is outside the window of 20, so it passes
            // as a new position in the stream.
            QTest::addRow("%s: a jump ahead", kind) << is_sacn << 10 << 200 << true;
            QTest::addRow("%s: the same again", kind) << is_sacn << 10 << 10 << false;
            QTest::addRow("%s: one late", kind) << is_sacn << 10 << 9 << false;
            // 30 - 11 = 19 is still late, while 30 - 10 = 20 in the next row is already a restart.
            // The pair fixes the edge of the window.
            QTest::addRow("%s: 19 late", kind) << is_sacn << 30 << 11 << false;
            QTest::addRow("%s: 20 back: a new start", kind) << is_sacn << 30 << 10 << true;
            // The count went over the top between the two: 250 is 8 behind 2 modulo 256, so a
            // plain comparison of the numbers would wrongly take it as ahead.
            QTest::addRow("%s: late across the top", kind) << is_sacn << 2 << 250 << false;
        }
        QTest::newRow("sACN: round the top") << true << 255 << 0 << true;
        QTest::newRow("Art-Net: round the top to 1") << false << 255 << 1 << true;
        QTest::newRow("Art-Net: a sender that does not count") << false << 0 << 0 << true;
        QTest::newRow("Art-Net: counting after not counting") << false << 0 << 7 << true;
        QTest::newRow("Art-Net: not counting any more") << false << 10 << 0 << true;
    }
    void sequence()
    {
        QFETCH(bool, is_sacn);
        QFETCH(int, last);
        QFETCH(int, next);
        QFETCH(bool, taken);
        SacnMerge sacn_merge(1);
        ArtNetMerge artnet_merge(PortAddress::from_bits(0));
        const auto a = source_named("Console A", 1);
        // Sends one frame to the merge under test. The level differs between the two calls, so the
        // output shows afterwards which frame was kept.
        const auto take = [&](int sequence, std::uint8_t level) {
            if (is_sacn)
                return sacn_merge.take(*parse_sacn_data(sacn(a, 100, 1, std::uint8_t(sequence), levels_of({level}))), CONSOLE_A, now, lines);
            Bytes packet = encode_artdmx(1, levels_of({level}));
            // Offset 12 is ArtDmx's sequence field, set by hand because the encoder is not given a
            // number here.
            packet[12] = std::uint8_t(sequence);
            return artnet_merge.take(*parse_artdmx(packet), CONSOLE_A, now, lines);
        };
        // The first frame of a new source has nothing to be compared with; it only sets the number
        // that `next` is judged against.
        take(last, 1);
        QCOMPARE(take(next, 2), taken);
        const auto& levels = is_sacn ? sacn_merge.levels() : artnet_merge.levels();
        const auto& sources = is_sacn ? sacn_merge.sources() : artnet_merge.sources();
        QCOMPARE(int(levels[0]), taken ? 2 : 1);
        // A dropped frame leaves the earlier level 1 in place and is charged to its source.
        QCOMPARE(sources[0].sequence_errors, taken ? 0 : 1);
    }

    // Preview data and other start codes change nothing and are counted; a silent source goes
    // after 2.5 s; the rate is frames a second.
    void sacn_ignored_packets_time_out_and_rate()
    {
        SacnMerge merge(1);
        const auto a = source_named("Console A", 1);
        // Preview data does not even make its sender a source, so the merge itself keeps the
        // count.
        QVERIFY(!merge.take(*parse_sacn_data(sacn(a, 100, 1, 1, levels_of({9}), SACN_PREVIEW_DATA)), CONSOLE_A, now, lines));
        QCOMPARE(merge.ignored(), 1);
        QVERIFY(merge.sources().empty());
        // 46 frames, each 22727 microseconds after the one before, span 45 gaps or about 1.02 s,
        // enough for a rate over a full second. The loop leaves `now` one gap after the last
        // frame.
        for (int frame = 0; frame <= 45; ++frame) { // a second and a frame at 44 a second
            merge.take(*parse_sacn_data(sacn(a, 100, 1, std::uint8_t(frame), levels_of({frame}))), CONSOLE_A, now, lines);
            now += std::chrono::microseconds(1'000'000 / 44);
        }
        QCOMPARE(qRound(merge.sources()[0].fps), 44);
        // Offset 125 is the start code. The sender is a known source by now, so the packet is
        // counted there, and its level of 255 does not reach the output.
        QVERIFY(!merge.take(*parse_sacn_data(with(sacn(a, 100, 1, 50, levels_of({255})), 125, 0xDD)), CONSOLE_A, now, lines));
        QCOMPARE(merge.sources()[0].ignored, 1);
        QCOMPARE(int(merge.levels()[0]), 45);
        // The silence is measured from the packet with the other start code, which arrived at
        // `now`. The last frame of levels is 22.7 ms older, so counting from that one would
        // already give more than 2.5 s here.
        QVERIFY(!merge.expire(now + 2499ms, lines));
        // The limit is inclusive: exactly 2.5 s of silence loses the source, and its levels go
        // back to 0.
        QVERIFY(merge.expire(now + 2500ms, lines));
        QVERIFY(merge.sources().empty());
        QCOMPARE(int(merge.levels()[0]), 0);
        QCOMPARE(texts(lines).last(), QString("warning: sACN source lost: Console A (10.0.0.5) (no data for 2.5 s)"));
    }

    // A flood of made-up sources: the list stops at its cap, says so once, and the first keep their
    // place.
    void sacn_sources_are_capped()
    {
        SacnMerge merge(1);
        for (int i = 0; i < 1000; ++i) {
            SacnSource made_up;
            made_up.cid.fill(0);
            // Spreads `i` over two bytes, as one alone would repeat after 256. All packets come
            // from the same address, so the CID is what tells these sources apart.
            made_up.cid[0] = std::uint8_t(i), made_up.cid[1] = std::uint8_t(i >> 8);
            merge.take(*parse_sacn_data(sacn(made_up, 100, 1, 0, levels_of({1}))), CONSOLE_A, now, lines);
        }
        QCOMPARE(int(merge.sources().size()), MONITOR_MAX_SOURCES);
        // Each sender beyond the cap sent one packet and each is counted: with a cap of 64 that
        // makes 936.
        QCOMPARE(merge.ignored(), 1000 - MONITOR_MAX_SOURCES);
        const QStringList said = texts(lines);
        QCOMPARE(said.count("warning: More than 64 sACN sources on universe 1: the others are ignored"), 1);
        // The number of sources at priority 100 keeps growing up to the cap, yet the warning
        // belongs to the conflict and not to each newcomer.
        QCOMPARE(said.filter("sACN sources at priority").size(), 1); // one conflict, said once
    }

    // Two Art-Net sources merge highest-takes-precedence; a third is named and ignored until one of
    // the two has been silent for 10 s; a short frame leaves its source's other channels at 0.
    // Literal byte streams from a widget: only whole label-5 messages with start code 0 and no
    // loss reported give levels; everything else is counted or passed over, and the message after
    // a broken one is still read.
    void enttec_pro_messages_data()
    {
        QTest::addColumn<Bytes>("stream");
        QTest::addColumn<long long>("frames");
        QTest::addColumn<long long>("other_start_codes");
        QTest::addColumn<long long>("overruns");
        QTest::addColumn<long long>("overflows");
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<int>("slot_count");
        QTest::addColumn<long long>("broken");

        const Bytes frame = received(0, 0, Bytes{10, 20, 30, 40});
        // Written out byte by byte, independent of the encoder: start 0x7E, label 5, length 6 with
        // its low byte first, status, start code, four levels, end 0xE7. The length counts the
        // status and the start code too.
        QTest::newRow("one frame") << Bytes{0x7E, 5, 6, 0, 0, 0, 10, 20, 30, 40, 0xE7} << 1LL << 0LL << 0LL << 0LL
                                   << QList<int>{10, 20, 30, 40} << 4 << 0LL;
        // Stray bytes between messages are not broken messages, so the count stays 0. The second
        // frame has one slot, and the 20, 30 and 40 of the first do not live on behind it.
        QTest::newRow("noise around frames") << joined({Bytes{0x00, 0xE7, 0x55}, frame, Bytes{0x13}, received(0, 0, Bytes{99})})
                                             << 2LL << 0LL << 0LL << 0LL << QList<int>{99, 0, 0, 0} << 1 << 0LL;
        // A frame that reports a loss may have holes, so its 255 is not used; only the loss is
        // counted.
        QTest::newRow("overrun") << received(ENTTEC_PRO_OVERRUN, 0, Bytes{255}) << 0LL << 0LL << 1LL << 0LL
                                 << QList<int>{0, 0, 0, 0} << 0 << 0LL;
        QTest::newRow("queue overflow, then a good frame")
            << joined({received(ENTTEC_PRO_QUEUE_OVERFLOW, 0, Bytes{255}), frame}) << 1LL << 0LL << 0LL << 1LL
            << QList<int>{10, 20, 30, 40} << 4 << 0LL;
        QTest::newRow("RDM start code") << received(0, 0xCC, Bytes{1, 2, 3}) << 0LL << 1LL << 0LL << 0LL
                                        << QList<int>{0, 0, 0, 0} << 0 << 0LL;
        QTest::newRow("other labels") << joined({encode_enttec_pro_message(9, Bytes{0, 0, 0, 0, 0, 0}), encode_enttec_pro_dmx(Bytes{7})})
                                      << 0LL << 0LL << 0LL << 0LL << QList<int>{0, 0, 0, 0} << 0 << 0LL;
        // A well-formed message holding just the status. It yields no frame, but its framing is
        // right, so it is not broken either.
        QTest::newRow("no start code") << Bytes{0x7E, 5, 1, 0, 0, 0xE7} << 0LL << 0LL << 0LL << 0LL
                                       << QList<int>{0, 0, 0, 0} << 0 << 0LL;
        // 0x0259 is 601, one above the limit. The message has to be given up at its length:
        // waiting for 601 bytes would swallow the good frame behind it.
        QTest::newRow("length beyond 600") << joined({Bytes{0x7E, 5, 0x59, 0x02, 0, 0, 1, 2}, frame}) << 1LL << 0LL << 0LL
                                           << 0LL << QList<int>{10, 20, 30, 40} << 4 << 1LL;
        QTest::newRow("wrong end byte") << joined({Bytes{0x7E, 5, 3, 0, 0, 0, 77, 0x00}, frame}) << 1LL << 0LL << 0LL << 0LL
                                        << QList<int>{10, 20, 30, 40} << 4 << 1LL;
        // The byte found in place of 0xE7 is the 0x7E of the next message. It must be taken as a
        // start, or the good frame after it would be lost as well.
        QTest::newRow("next message where the end should be")
            << joined({Bytes{0x7E, 5, 3, 0, 0, 0, 77}, frame}) << 1LL << 0LL << 0LL << 0LL << QList<int>{10, 20, 30, 40} << 4 << 1LL;
        // Without its last byte the message is still awaited, so it counts neither as a frame nor
        // as broken.
        QTest::newRow("cut off before its end") << Bytes(frame.begin(), frame.end() - 1) << 0LL << 0LL << 0LL << 0LL
                                                << QList<int>{0, 0, 0, 0} << 0 << 0LL;
        // 598 slots with the status and the start code make 600 bytes, the greatest length
        // accepted. Index 511 is the last channel kept; the 9 at index 512 has to be dropped.
        Bytes long_frame(598, 0);
        long_frame[0] = 1;
        long_frame[511] = 5;
        long_frame[512] = 9;
        QTest::newRow("more than 512 slots") << received(0, 0, long_frame) << 1LL << 0LL << 0LL << 0LL
                                             << QList<int>{1, 0, 0, 0} << 512 << 0LL;
    }

    void enttec_pro_messages()
    {
        QFETCH(Bytes, stream);
        // The result may not depend on how the bytes arrive: all at once, one at a time, or in
        // sevens that split messages at odd places.
        for (const std::size_t piece : {stream.size(), std::size_t(1), std::size_t(7)}) {
            long long broken = 0;
            const DmxInputBatch batch = batch_of(stream, std::max<std::size_t>(piece, 1), &broken);
            QTEST(batch.frames, "frames");
            QTEST(batch.other_start_codes, "other_start_codes");
            QTEST(batch.overruns, "overruns");
            QTEST(batch.overflows, "overflows");
            // `levels` stays empty when no frame could be used; such rows expect four zeros.
            QTEST((batch.levels ? first_levels(*batch.levels, 4) : QList<int>{0, 0, 0, 0}), "first");
            QTEST(batch.slot_count, "slot_count");
            QTEST(broken, "broken");
        }
        // Only the row with more than 512 slots is this long. It proves that the last channel is
        // kept, which the first four levels cannot show.
        if (stream.size() > 600) {
            const DmxInputBatch batch = batch_of(stream, 64);
            QCOMPARE(int((*batch.levels)[511]), 5);
        }
    }

    void enttec_pro_receive_request()
    {
        // Label 8 with one byte of data: 0 asks the widget for every frame, 1 only for changes.
        QCOMPARE(encode_enttec_pro_receive_mode(false), (Bytes{0x7E, 8, 1, 0, 0, 0xE7}));
        QCOMPARE(encode_enttec_pro_receive_mode(true), (Bytes{0x7E, 8, 1, 0, 1, 0xE7}));
    }

    // The DMX input as one source: found with its first frame, counted by the batch, loss said once
    // per kind, lost after 1.5 s of silence with its levels.
    void dmx_input_source()
    {
        DmxInputMerge merge("/dev/ttyUSB0");
        // A batch without news must not make a source, or an idle port would be reported as a DMX
        // input.
        QVERIFY(!merge.take(DmxInputBatch{}, now, lines));
        QVERIFY(merge.sources().empty());
        DmxInputBatch first = batch_of(received(0, 0, Bytes{255, 128}), 64);
        QVERIFY(merge.take(first, now, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{255, 128, 0}));
        // One batch with two good frames, two overruns and one frame with another start code, so
        // each counter grows by a different cause.
        DmxInputBatch burst = batch_of(joined({received(0, 0, Bytes{1}), received(0, 0, Bytes{2}), received(ENTTEC_PRO_OVERRUN, 0, Bytes{}),
                                               received(ENTTEC_PRO_OVERRUN, 0, Bytes{}), received(0, 0xCC, Bytes{})}),
                                       64);
        for (int i = 0; i < 44; ++i) // a second of frames, arriving in bursts
            merge.take(burst, now + (i + 1) * 1s / 44, lines);
        // Refers to an entry in the merge's list, so it is read only before `expire` empties that
        // list.
        const MonitorSource& source = merge.sources().front();
        QCOMPARE(source.port, QStringLiteral("/dev/ttyUSB0"));
        // 1 frame from the first batch and 2 from each of 44 bursts make 89. The two overruns per
        // burst give 88 errors, the other start code 44 ignored.
        QCOMPARE(source.frames, 1 + 44 * 2LL);
        QCOMPARE(source.receive_errors, 88LL);
        QCOMPARE(source.ignored, 44LL);
        // The rate counts the frames inside the batches, 88 in the second, and not the 44 calls.
        QCOMPARE(qRound(source.fps), 88);
        // The last frame of a burst has the one level 2, so the 128 that channel 2 had at first is
        // gone.
        QCOMPARE(first_levels(merge.levels(), 2), (QList<int>{2, 0}));
        // The last burst came at `now` + 1s, so this is 1 s of silence and too early. The next
        // check is at exactly 1.5 s, which is enough.
        QVERIFY(!merge.expire(now + 2s, lines));
        QVERIFY(merge.expire(now + 1s + 1500ms, lines));
        QVERIFY(merge.sources().empty());
        QCOMPARE(first_levels(merge.levels(), 2), (QList<int>{0, 0}));
        QCOMPARE(texts(lines), (QStringList{
            "DMX input found on /dev/ttyUSB0",
            "warning: DMX input on /dev/ttyUSB0: receive overrun, the widget missed data on the line",
            "warning: DMX input lost on /dev/ttyUSB0 (no data for 1.5 s)",
        }));
    }

    // The reading thread: opens the port to read, asks for every frame, hands bursts over with
    // one call of `ready` each, and ends at the first read that finds the widget gone.
    void enttec_pro_input_reads_until_the_widget_goes()
    {
        auto wire = std::make_shared<Wire>();
        EnttecProInput input(wire_serial_factory(wire), "/dev/ttyUSB0");
        // Atomic because the callback may run on the reading thread while the test reads the
        // count.
        std::atomic<int> ready{0};
        input.start([&ready] { ++ready; });
        QVERIFY(input.running());
        QVERIFY(wire->opened_with().reads);
        QCOMPARE(wire->opened_with().baud_rate, 57600);
        QVERIFY(wire->wait_for_frames(1));
        QCOMPARE(wire->frames().front(), encode_enttec_pro_receive_mode(false));

        // Both messages go in as one burst, so one call of `ready` announces them and one batch
        // holds both, with the levels of the later.
        wire->feed(joined({received(0, 0, Bytes{9}), received(0, 0, Bytes{8})}));
        QTRY_COMPARE(ready.load(), 1);
        DmxInputBatch batch = input.take();
        QCOMPARE(batch.frames, 2LL);
        QCOMPARE(int((*batch.levels)[0]), 8);
        // Taking the batch empties it, so the same news is not handed out twice.
        QVERIFY(input.take().empty());

        // Untaken news gathers without another call.
        wire->feed(received(ENTTEC_PRO_QUEUE_OVERFLOW, 0, Bytes{}));
        QTRY_COMPARE(ready.load(), 2);
        wire->feed(received(0, 0, Bytes{7}));
        // Without this wait the check below could pass simply because the thread had not yet read
        // the second message.
        QVERIFY(wire->wait_until_taken()); // read and published
        QCOMPARE(ready.load(), 2);
        batch = input.take();
        // The overflow from the first feed is still there beside the frame from the second: news
        // is added to an untaken batch and does not replace it.
        QCOMPARE(batch.overflows, 1LL);
        QCOMPARE(batch.frames, 1LL);
        QCOMPARE(int((*batch.levels)[0]), 7);

        wire->pull();
        // The end is announced through `ready` like any other news, so whoever waits for data also
        // learns that the widget is gone.
        QTRY_COMPARE(ready.load(), 3);
        batch = input.take();
        QVERIFY(batch.ended);
        QVERIFY(batch.gone);
        input.stop(); // joins the reading thread, which had ended by itself
        QCOMPARE(wire->failed_reads(), 1); // no storm: the reading ended at the first
        QVERIFY(wire->events().contains("close"));
        QVERIFY(!input.running());
    }

    // A flood of made-up Art-Net senders: the list stops at its cap and says so once.
    void artnet_sources_are_capped()
    {
        ArtNetMerge merge(PortAddress::from_bits(0));
        for (std::uint32_t i = 0; i < 1000; ++i)
            merge.take(*parse_artdmx(encode_artdmx(1, levels_of({1}))), 0x0A010000 + i, now, lines);
        QCOMPARE(int(merge.sources().size()), MONITOR_MAX_SOURCES);
        QCOMPARE(texts(lines).count("warning: More than 64 Art-Net sources on universe 1: the others are ignored"), 1);
        QCOMPARE(merge.sources()[0].address, std::uint32_t(0x0A010000)); // the first keep their place
    }

    void artnet_two_sources()
    {
        ArtNetMerge merge(PortAddress::from_bits(4));
        // The name is given before the first frame so that the line announcing the source can
        // carry it. The second source has none and is shown by its address alone.
        merge.name_source(CONSOLE_A, "Stage Left Node");
        QVERIFY(merge.take(*parse_artdmx(encode_artdmx(5, levels_of({200, 10, 60}))), CONSOLE_A, now, lines));
        // This frame has two levels, so its third channel counts as 0 and the first source's 60
        // stands. The others are the higher of 200 and 50 and of 10 and 90.
        QVERIFY(merge.take(*parse_artdmx(encode_artdmx(5, Bytes{50, 90})), CONSOLE_B, now, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{200, 90, 60}));
        QVERIFY(!merge.take(*parse_artdmx(encode_artdmx(5, levels_of({255, 255, 255}))), CONSOLE_C, now, lines));
        QVERIFY(!merge.take(*parse_artdmx(encode_artdmx(6, levels_of({255}))), CONSOLE_A, now, lines)); // universe 6
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{200, 90, 60}));
        // Only the second and third sources send again after this step. Five seconds later the
        // first has been silent for 10 s and the others for 5 s, so just one runs out.
        now += 5s;
        merge.take(*parse_artdmx(encode_artdmx(5, Bytes{50, 90})), CONSOLE_B, now, lines);
        merge.take(*parse_artdmx(encode_artdmx(5, levels_of({255, 255, 255}))), CONSOLE_C, now, lines);
        // The one left out is heard all the same: its frames and its rate count.
        const MonitorSource& ignored = merge.sources()[2];
        QVERIFY(!ignored.merged);
        // One frame from before the 5 s step and one after it; neither reached the output.
        QCOMPARE(ignored.frames, 2LL);
        QCOMPARE(ignored.last_frame, now);
        QVERIFY(merge.expire(now + 5s, lines)); // Console A: 10 s without a frame
        // The place left free goes to the third source with its next frame. It was already
        // announced when it was ignored, so no new line appears for it.
        QVERIFY(merge.take(*parse_artdmx(encode_artdmx(5, levels_of({255, 255, 255}))), CONSOLE_C, now + 5s, lines));
        QCOMPARE(first_levels(merge.levels(), 3), (QList<int>{255, 255, 255}));
        QCOMPARE(texts(lines), (QStringList{
            "Art-Net source found: Stage Left Node (10.0.0.5)",
            "Art-Net source found: 10.0.0.6",
            "warning: Another Art-Net source on universe 5: 10.0.0.7 is ignored (Art-Net merges two)",
            "warning: Art-Net source lost: Stage Left Node (10.0.0.5) (no data for 10 s)",
        }));
    }
};

// Makes a main with a core application and no GUI, so the tests run without a display. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestMonitor)
#include "test_monitor.moc"
