// Universe sets as a technician types them, and the universe-ID test pattern: encoded, read back
// from a frame alone, and what a monitored set's identities say (a crossed patch, a silent universe).

#include <QtTest>

#include "core/UniverseSet.h"
#include "core/DMXError.h"
#include "protocol/SacnPacket.h"
#include "protocol/UniverseIdPattern.h"
#include "support/ErrorText.h"

using Ranges = std::vector<std::pair<int, int>>;
// addColumn and QFETCH need the type known to Qt's meta-type system; the alias keeps the comma in
// std::pair<int, int> from splitting the macro's argument.
Q_DECLARE_METATYPE(Ranges)

class TestUniverses : public QObject {
    Q_OBJECT

private slots:
    void sets_as_typed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Ranges>("ranges");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // An accepted row leaves the error empty, and sets_as_typed tells the two kinds of row
        // apart by that. The ranges are expected sorted and merged, overlapping or touching:
        // 3,1-4,2-6,6 becomes 1-6, and 1-4,5-8 becomes 1-8.
        const auto set = [](const char* name, const char* typed, Ranges ranges, const char* text) {
            QTest::newRow(name) << QString(typed) << ranges << QString(text) << QString();
        };
        // A refused row has no ranges and no text; its whole message is compared, as the
        // technician would read it.
        const auto refused = [](const char* name, const char* typed, const QString& error) {
            QTest::newRow(name) << QString(typed) << Ranges{} << QString() << error;
        };
        set("one", "7", {{7, 7}}, "7");
        set("one, blanks around", " 7 ", {{7, 7}}, "7");
        set("a range", "1-4", {{1, 4}}, "1-4");
        set("ranges and ones", "1-4,10,20-22", {{1, 4}, {10, 10}, {20, 22}}, "1-4, 10, 20-22");
        set("out of order", "20-22, 10 ,1-4", {{1, 4}, {10, 10}, {20, 22}}, "1-4, 10, 20-22");
        set("repeats and overlaps merged", "3,1-4,2-6,6", {{1, 6}}, "1-6");
        set("touching ranges merged", "1-4,5-8", {{1, 8}}, "1-8");
        set("the protocol's whole range", "1-63999", {{1, 63999}}, "1-63999");
        // One universe keeps its words of always.
        refused("one out of range", "0", "--sacn takes a whole number from 1 to 63999, not \"0\"");
        refused("one that is text", "two", "--sacn takes a whole number from 1 to 63999, not \"two\"");
        // A leading minus does not make a range with an empty start. The text is treated as one
        // universe and refused in the words for one.
        refused("a sign is no range", "-5", "--sacn takes a whole number from 1 to 63999, not \"-5\"");
        // Within a range the message names the number that is out of bounds and quotes the part it
        // came from.
        refused("larger than the protocol's range", "1-70000", "--sacn takes universes from 1 to 63999, not 70000 (in \"1-70000\")");
        refused("an empty part", "1-4,,10", "--sacn \"1-4,,10\" has an empty part: separate universes with one comma, such as 1-4,10");
        refused("a trailing comma", "1-4,", "--sacn \"1-4,\" has an empty part: separate universes with one comma, such as 1-4,10");
        refused("downwards", "4-1", "--sacn \"4-1\" runs downwards: write the lower universe first, 1-4");
        refused("text in a set", "1-4,ten", "--sacn takes a universe or a set such as 1-4,10,20-22, not \"ten\"");
        // Both ends of a range are required; an open end is not filled up with the protocol's last
        // universe.
        refused("a half range", "1-", "--sacn takes a universe or a set such as 1-4,10,20-22, not \"1-\"");
    }
    void sets_as_typed()
    {
        QFETCH(QString, typed);
        QFETCH(Ranges, ranges);
        QFETCH(QString, text);
        QFETCH(QString, error);
        if (!error.isEmpty()) {
            // The protocol's limits and the name of the option are passed in, and the option's
            // name opens the message.
            QCOMPARE(error_of([&] { UniverseSet::read(typed, SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, "--sacn"); }), error);
            return;
        }
        const UniverseSet read = UniverseSet::read(typed, SACN_MIN_UNIVERSE, SACN_MAX_UNIVERSE, "--sacn");
        QCOMPARE(read.ranges(), ranges);
        QCOMPARE(read.text(), text);
        long long size = 0;
        for (const auto& [from, to] : ranges)
            size += to - from + 1;
        QCOMPARE(read.size(), size);
        QCOMPARE(qsizetype(read.universes().size()), qsizetype(size));
        QCOMPARE(read.words(), (size == 1 ? QString("universe ") : QString("universes ")) + text);
    }

    // Each universe's frame names it, and is checked whole: a level changed on the way shows.
    void the_id_pattern_read_back_data()
    {
        QTest::addColumn<int>("universe");
        QTest::newRow("1") << 1;
        QTest::newRow("256, a high byte") << 256;
        QTest::newRow("sACN's last") << 63999;
    }
    void the_id_pattern_read_back()
    {
        QFETCH(int, universe);
        std::array<std::uint8_t, CHANNELS> levels = universe_id_levels(universe);
        // The second value tells whether the whole frame matched the pattern, not just the head
        // that names the universe.
        QCOMPARE(read_universe_id(levels), std::optional<UniverseId>(UniverseId{universe, true}));
        // The head on the wire: the universe, its complement, the marks.
        QCOMPARE(int(levels[0]), universe >> 8);
        QCOMPARE(int(levels[1]), universe & 0xFF);
        // The high byte's complement guards the head. For 63999, which is 0xF9FF, the first three
        // bytes are 0xF9, 0xFF and 0x06.
        QCOMPARE(int(levels[2]), 0xFF - (universe >> 8));
        QCOMPARE(int(levels[5]), 0xA5);
        QVERIFY(universe_id_levels(universe + 1) != levels); // no two universes alike
        // Index 300 lies behind the head, and flipping a bit changes the level whatever it was.
        // The universe is still read, but the frame no longer counts as intact.
        levels[300] ^= 0x10;
        QCOMPARE(read_universe_id(levels), std::optional<UniverseId>(UniverseId{universe, false}));
    }

    void a_look_is_no_id_frame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // A constant frame cannot pass, because a byte never equals its own complement. These are
        // the two looks a rig shows most easily, all on and all off.
        QTest::newRow("all at 255") << QByteArray(CHANNELS, char(0xFF));
        QTest::newRow("all at 0") << QByteArray(CHANNELS, char(0x00));
        // QByteArray copies the levels within this statement, while the array returned by
        // universe_id_levels still exists.
        QByteArray broken(reinterpret_cast<const char*>(universe_id_levels(5).data()), CHANNELS);
        broken[2] = 0x00; // the complement no longer the universe's
        QTest::newRow("a head that does not check") << broken;
        // Four bytes end before the mark at index 5, so the length has to be checked before the
        // head is read.
        QTest::newRow("too short for a head") << QByteArray(4, char(0x5A));
    }
    void a_look_is_no_id_frame()
    {
        QFETCH(QByteArray, frame);
        QVERIFY(!read_universe_id(std::span(reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()))));
    }

    // A monitored set, each universe's identity in words: crossed, silent, not the pattern, and
    // the rest each carrying its own.
    void identities_in_words()
    {
        const auto id = [](int universe) { return std::optional<UniverseId>(UniverseId{universe, true}); };
        // The three ways to be wrong are kept apart by how they are stored: 7 has no entry because
        // nothing came, 8 has an empty one for frames without the pattern, and 6 has its own
        // number but is not intact.
        const std::map<int, std::optional<UniverseId>> heard{{1, id(1)}, {2, id(2)}, {3, id(4)}, {4, id(3)}, {5, id(5)},
                                                             {6, UniverseId{6, false}}, {8, std::nullopt}, {9, id(9)}};
        // Universes with something to report come first, one line each in ascending order. Those
        // carrying their own are gathered in a single last line, with neighbours joined: 1–2, 5,
        // 9.
        QCOMPARE(universe_identity_lines({1, 2, 3, 4, 5, 6, 7, 8, 9}, heard),
                 (QStringList{"Universe 3 carries the frames of universe 4", "Universe 4 carries the frames of universe 3",
                              "Universe 6: the ID of universe 6 with levels changed on the way", "Universe 7: nothing arrives",
                              "Universe 8: frames that are not the ID pattern", "Universes 1–2, 5, 9: each carries its own"}));
        // When no universe carries its own, the closing line is left out and not written empty.
        QCOMPARE(universe_identity_lines({7}, {}), QStringList{"Universe 7: nothing arrives"});
        // A single correct universe gets the singular wording, without "each".
        QCOMPARE(universe_identity_lines({7}, {{7, id(7)}}), QStringList{"Universe 7: carries its own"});
    }
};

// Needs no display either; the moc file has to follow the class it was generated from.
QTEST_GUILESS_MAIN(TestUniverses)
#include "test_universes.moc"
