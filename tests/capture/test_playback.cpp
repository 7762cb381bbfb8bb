// Playing a capture back on a stepped clock: each frame at its recorded offset (at the speed
// asked), no error that adds up over a long file, the universes mapped, looping, and a snapshot
// played as one frame per universe.

#include <QtTest>
#include <random>

#include "capture/Capture.h"
#include "core/DMXError.h"
#include "engine/Playback.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Sent {
    int universe;
    std::uint8_t first_level;
    Clock::duration at; // after the start
    friend bool operator==(const Sent&, const Sent&) = default;
};

// A capture of frames (offset, universe, level of channel 1).
Capture capture_of(std::initializer_list<std::tuple<std::chrono::nanoseconds, int, int>> frames)
{
    Capture capture;
    std::vector<int> universes;
    capture.sources.push_back({});
    for (const auto& [offset, universe, level] : frames) {
        const std::uint8_t levels[1] = {std::uint8_t(level)};
        capture.add(offset, universe, 0, levels);
        universes.push_back(universe);
    }
    capture.universes = UniverseSet::of(universes);
    return capture;
}

// Runs `playback` to its end (or `until`), the clock standing exactly at each time it asks for.
std::vector<Sent> play(Playback& playback, std::vector<Sent>& sent, Clock::time_point& now, Clock::duration until = 1h)
{
    const Clock::time_point start = now;
    playback.start(now);
    while (const auto next = playback.advance(now)) {
        if (*next - start > until)
            break;
        now = *next;
    }
    return sent;
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT

private slots:
    // Each frame leaves at its offset divided by the speed, in the capture's order; frames of
    // one moment leave together.
    void frames_leave_at_their_offsets_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<std::vector<Sent>>("expected");
        QTest::newRow("as recorded") << 1.0 << std::vector<Sent>{{1, 10, 0ms}, {2, 20, 0ms}, {1, 11, 1500us}, {2, 21, 25ms}, {1, 12, 1s}};
        QTest::newRow("twice as fast") << 2.0 << std::vector<Sent>{{1, 10, 0ms}, {2, 20, 0ms}, {1, 11, 750us}, {2, 21, 12500us}, {1, 12, 500ms}};
        QTest::newRow("half speed") << 0.5 << std::vector<Sent>{{1, 10, 0ms}, {2, 20, 0ms}, {1, 11, 3ms}, {2, 21, 50ms}, {1, 12, 2s}};
    }
    void frames_leave_at_their_offsets()
    {
        QFETCH(double, speed);
        QFETCH(std::vector<Sent>, expected);
        const Capture capture = capture_of({{0ms, 1, 10}, {0ms, 2, 20}, {1500us, 1, 11}, {25ms, 2, 21}, {1s, 1, 12}});
        std::vector<Sent> sent;
        Clock::time_point now{1h};
        const Clock::time_point start = now;
        Playback playback(capture, PlaySettings{{}, speed, false}, UniverseSet::read("1-2", 1, 63999, "--sacn"),
                          [&](int universe, DMXFrame levels) { sent.push_back({universe, levels[0], now - start}); });
        play(playback, sent, now);
        QCOMPARE(sent, expected);
        QVERIFY(playback.finished());
        QCOMPARE(playback.frames_sent(), 5LL);
        QCOMPARE(playback.progress_text(now), QStringLiteral("0:01.0 of 0:01.0"));
    }

    // Ten minutes at 44 frames a second, the clock waking up to 0.3 ms late for each frame (a
    // loaded machine): every frame leaves within that lateness of its offset, the last as the
    // first, for each is reckoned from the start and not from the frame before.
    void no_drift_over_ten_minutes()
    {
        Capture capture;
        capture.sources.push_back({});
        const std::uint8_t level[1] = {1};
        const auto interval = std::chrono::nanoseconds(1'000'000'000 / 44);
        for (long long i = 0; i < 44LL * 600; ++i)
            capture.add(interval * i, 1, 0, level);
        capture.universes = UniverseSet(1);
        std::mt19937 random(47);
        std::uniform_int_distribution<int> late(0, 300);
        Clock::time_point now{1h};
        const Clock::time_point start = now;
        std::vector<Clock::duration> errors;
        std::size_t index = 0;
        Playback playback(capture, {}, UniverseSet(1), [&](int, DMXFrame) {
            errors.push_back((now - start) - capture.frames[index++].offset);
        });
        playback.start(now);
        while (const auto next = playback.advance(now))
            now = *next + std::chrono::microseconds(late(random));
        QCOMPARE(errors.size(), capture.frames.size());
        for (const Clock::duration error : errors)
            QVERIFY(error >= 0us && error <= 300us);
        QVERIFY(now - start >= 10min - interval);
    }

    // Recorded universes go where the map says, the rest to the same number; those the output
    // does not send to are passed over, and the output's universes that get nothing are named.
    void universes_mapped()
    {
        const Capture capture = capture_of({{0ms, 1, 10}, {0ms, 2, 20}, {0ms, 3, 30}, {10ms, 1, 11}});
        std::vector<Sent> sent;
        Clock::time_point now{1h};
        Playback playback(capture, PlaySettings{{{1, 11}, {2, 12}}, 1.0, false}, UniverseSet::read("11-13", 1, 63999, "--sacn"),
                          [&](int universe, DMXFrame levels) { sent.push_back({universe, levels[0], {}}); });
        QCOMPARE(playback.played(), UniverseSet::read("1-2", 1, 63999, "--sacn"));
        QCOMPARE(playback.unfed(), UniverseSet(13));
        play(playback, sent, now);
        QCOMPARE(sent, (std::vector<Sent>{{11, 10, {}}, {12, 20, {}}, {11, 11, {}}}));
    }

    // Looping starts the capture again one of its frame intervals after the last frame; a
    // snapshot (an instant) is sent once and stands.
    void looping()
    {
        const Capture capture = capture_of({{0ms, 1, 1}, {25ms, 1, 2}, {50ms, 1, 3}});
        std::vector<Sent> sent;
        Clock::time_point now{1h};
        const Clock::time_point start = now;
        Playback playback(capture, PlaySettings{{}, 1.0, true}, UniverseSet(1),
                          [&](int universe, DMXFrame levels) { sent.push_back({universe, levels[0], now - start}); });
        play(playback, sent, now, 160ms);
        QCOMPARE(sent, (std::vector<Sent>{{1, 1, 0ms}, {1, 2, 25ms}, {1, 3, 50ms}, {1, 1, 75ms}, {1, 2, 100ms}, {1, 3, 125ms}, {1, 1, 150ms}}));
        QVERIFY(!playback.finished());
        QCOMPARE(playback.loop(), 2LL);
        QCOMPARE(playback.progress_text(now), QStringLiteral("0:00.0 of 0:00.0 · loop 3"));

        const Capture instant = capture_of({{0ms, 1, 100}, {0ms, 2, 200}});
        sent.clear();
        Playback holding(instant, PlaySettings{{}, 1.0, true}, UniverseSet::read("1-2", 1, 63999, "--sacn"),
                         [&](int universe, DMXFrame levels) { sent.push_back({universe, levels[0], {}}); });
        play(holding, sent, now);
        QCOMPARE(sent, (std::vector<Sent>{{1, 100, {}}, {2, 200, {}}}));
        QVERIFY(holding.finished());
    }

    void maps_read_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("two") << "1=11, 2=12" << "";
        QTest::newRow("not a pair") << "1:11" << "--map: \"1:11\" is not RECORDED=PLAYED, such as 1=11";
        QTest::newRow("text") << "1=x" << "--map: \"1=x\" is not RECORDED=PLAYED, such as 1=11";
        QTest::newRow("out of range") << "1=64000" << "--map: 1=64000 names a universe outside 1 to 63999";
        QTest::newRow("twice") << "1=11,1=12" << "--map: universe 1 is mapped twice";
    }
    void maps_read()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        try {
            const std::map<int, int> map = read_universe_map(text, 63999, "--map");
            QVERIFY(error.isEmpty());
            QCOMPARE(map, (std::map<int, int>{{1, 11}, {2, 12}}));
        } catch (const DMXError& refused) {
            QCOMPARE(refused.message(), error);
        }
    }
};

QTEST_GUILESS_MAIN(TestPlayback)
#include "test_playback.moc"
