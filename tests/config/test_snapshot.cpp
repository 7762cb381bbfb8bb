// Snapshots: what the monitor holds kept as JSON and read back, two looks compared channel by
// channel, and files that are no snapshot refused in words.

#include <QtTest>

#include "core/DMXError.h"
#include "monitor/Monitor.h"
#include "monitor/Snapshot.h"
#include "protocol/SacnPacket.h"
#include "support/FakeMachine.h"

namespace {

// Takes channels as printed on a desk, from 1, and stores them from 0: {17, 255} sets levels[16].
// Channels not named stay at 0. Nothing checks the range, so a caller must keep to 1 to CHANNELS.
std::array<std::uint8_t, CHANNELS> look(std::initializer_list<std::pair<int, int>> set)
{
    std::array<std::uint8_t, CHANNELS> levels{};
    for (const auto& [channel, level] : set)
        levels[std::size_t(channel - 1)] = std::uint8_t(level);
    return levels;
}

// Time and protocol are fixed, so that two snapshots built with it can differ in their universes
// alone.
Snapshot of(std::map<int, UniverseLook> universes)
{
    return {QDateTime(QDate(2027, 1, 3), QTime(4, 30), Qt::UTC), QStringLiteral("sacn"), std::move(universes)};
}

} // namespace

class TestSnapshot : public QObject {
    Q_OBJECT

private slots:
    // What the monitor holds, as a file and back: the levels of each universe sent, none for one
    // nobody sends, the sources with their CID and priority.
    void the_monitor_kept_and_read_back()
    {
        // Not const, unlike in tests that only take the platform from it: a card is set first, and
        // later a datagram is handed to its listener.
        FakeMachine machine;
        machine.cards->table = {{"eth0", 0x0A000002, 0xFFFFFF00}};
        const Platform platform = machine.platform();
        Monitor monitor(platform, [](const QString&, bool) {});
        monitor.start(MonitorProtocol::Sacn, UniverseSet::read("3-4", 1, 63999, "--sacn"));
        SacnSource console;
        console.cid.fill(0xAB);
        console.name = "Console A";
        SacnPacket packet(console, 120);
        std::vector<std::uint8_t> levels(CHANNELS, 0);
        // Index 16 is channel 17, which the look expected further down names.
        levels[16] = 255;
        const auto& bytes = packet.encode(3, 1, 0, levels);
        machine.listener->current->on_datagram(0x0A000005, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

        // The 250 milliseconds are there on purpose: a file that kept whole seconds would fail
        // both the check of the text and the comparison after reading back.
        const QDateTime taken(QDate(2027, 1, 3), QTime(4, 30, 0, 250), Qt::UTC);
        const Snapshot snapshot = snapshot_of(monitor, taken);
        // Both monitored universes are kept, although only 3 was heard. Universe 4 has an entry
        // without levels, which is something other than 512 zeros.
        QCOMPARE(snapshot.universes.size(), std::size_t(2));
        QCOMPARE(snapshot.universes.at(3).levels, std::optional(look({{17, 255}})));
        QCOMPARE(snapshot.universes.at(3).sources,
                 (std::vector<SnapshotSource>{{"Console A", "10.0.0.5", "abababab-abab-abab-abab-abababababab", 120}}));
        QVERIFY(!snapshot.universes.at(4).levels);
        const QByteArray json = snapshot_json(snapshot);
        // Fixes the order of the keys and the form of the time. The check stops before the
        // tester's value, which this test does not settle.
        QVERIFY(json.startsWith("{\"protocol\":\"sacn\",\"snapshot\":1,\"taken\":\"2027-01-03T04:30:00.250Z\",\"tester\":"));
        QCOMPARE(read_snapshot(json), snapshot);
    }

    void looks_compared_data()
    {
        QTest::addColumn<Snapshot>("a");
        QTest::addColumn<Snapshot>("b");
        QTest::addColumn<QStringList>("differences");
        const Snapshot lit = of({{3, {look({{17, 255}, {18, 255}, {19, 255}, {20, 255}, {30, 10}}), {}}}});
        QTest::newRow("equal") << lit << lit << QStringList{};
        QTest::newRow("one channel differs") << of({{3, {look({{17, 255}, {18, 255}, {19, 255}, {20, 255}, {30, 11}}), {}}}}) << lit
                                             << QStringList{"Universe 3: channel 30 differs (11 live, 10 in the snapshot)"};
        // Neighbouring channels join into one line when they differ by the same two values. 17 to
        // 20 are all 0 against 255; channel 30 is apart from them and gets a line of its own.
        QTest::newRow("a run, then a channel") << of({{3, {look({}), {}}}}) << lit
                                               << QStringList{"Universe 3: channels 17\u201320 differ (0 live, 255 in the snapshot)",
                                                              "Universe 3: channel 30 differs (0 live, 10 in the snapshot)"};
        // Universe 4 is sent with all levels at 0, which still counts as sent. The next row has
        // the same universe without levels, and that equals not having it at all.
        QTest::newRow("a universe on one side") << of({{3, lit.universes.at(3)}, {4, {look({}), {}}}}) << lit
                                                << QStringList{"Universe 4: sent live only"};
        QTest::newRow("a universe nobody sends, on one side") << of({{3, lit.universes.at(3)}, {4, {std::nullopt, {}}}}) << lit
                                                              << QStringList{};
    }
    void looks_compared()
    {
        QFETCH(Snapshot, a);
        QFETCH(Snapshot, b);
        QFETCH(QStringList, differences);
        // The two labels belong to a and b in this order and go into the lines as they are given.
        QCOMPARE(snapshot_differences(a, b, "live", "in the snapshot"), differences);
    }

    void no_snapshot_is_believed_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        // 511 times "0," and a last 0 make exactly 512 levels, so the row built from this text
        // passes the count and fails on its value alone.
        const QByteArray levels = "[" + QByteArray("0,").repeated(CHANNELS - 1) + "0]";
        QTest::newRow("empty") << QByteArray() << "not a snapshot: the file is empty";
        // The words in brackets are Qt's own for the parse error, so this row depends on Qt's text
        // too.
        QTest::newRow("not JSON") << QByteArray("\xd4\xc3\xb2\xa1 pcap") << "not a snapshot: no JSON (illegal value)";
        QTest::newRow("other JSON") << QByteArray("{\"universes\": 5}")
                                    << "not a snapshot: JSON of another kind (no \"snapshot\": 1 with its universes)";
        QTest::newRow("a universe that is none") << QByteArray("{\"snapshot\":1,\"universes\":{\"x\":{\"levels\":null}}}")
                                                 << "not a snapshot: \"x\" is no universe";
        QTest::newRow("levels cut short") << QByteArray("{\"snapshot\":1,\"universes\":{\"2\":{\"levels\":[1,2,3]}}}")
                                          << "not a snapshot: universe 2 has 3 levels, not 512";
        QByteArray high = "{\"snapshot\":1,\"universes\":{\"2\":{\"levels\":" + levels + "}}}";
        // Only the first level follows a bracket, so the replacement touches channel 1 alone, and
        // 256 is the first value that no longer fits a byte.
        high.replace("[0,", "[256,");
        QTest::newRow("a level above 255") << high << "not a snapshot: universe 2, channel 1 is no level from 0 to 255";
        QTest::newRow("levels of text") << QByteArray("{\"snapshot\":1,\"universes\":{\"2\":{\"levels\":\"full\"}}}")
                                        << "not a snapshot: universe 2 holds no levels";
    }
    void no_snapshot_is_believed()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        try {
            read_snapshot(file);
            // QFAIL leaves the function, so a file wrongly accepted cannot pass. An exception of
            // another type is not caught here and fails the test as well.
            QFAIL("believed");
        } catch (const DMXError& error) {
            QCOMPARE(error.message(), why);
        }
    }
};

// Needs no display, and the moc file below belongs to the class defined in this source file.
QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
