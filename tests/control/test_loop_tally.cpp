// The loop test's frames and its tally, on paths played here: clean; one that drops, corrupts,
// duplicates, reorders or delays frames; one bit held high or low on the line; and paths that move
// frames along the channels, cut them short or merge another source, each named as such.

#include <QtTest>

#include "control/LoopTally.h"

namespace {

using Clock = LoopTally::Clock;
using std::chrono::milliseconds;

// What a path does to frame `n` (sent at `at`): the frames that come out of it, each with the
// time it comes out.
struct Out {
    // A vector and not LoopLevels, since a path may cut a frame short, as the 256-slot one does.
    std::vector<std::uint8_t> levels;
    // Handed to the tally as the time of arrival; its distance from the time the frame was sent is
    // the latency measured.
    Clock::time_point at;
};
using Path = std::function<std::vector<Out>(std::uint32_t n, const LoopLevels& frame, Clock::time_point at)>;

// Copies the fixed-size frame into a vector, so that a path can change or shorten its copy while
// the frame itself stays as encoded.
std::vector<std::uint8_t> bytes(const LoopLevels& frame) { return {frame.begin(), frame.end()}; }

// Plays `frames` frames through one path into a fresh tally. Time is only computed: frame n goes
// out at n * 33 ms, so 300 frames span 9867 ms without any waiting.
LoopFigures run_path(const Path& path, int frames = 300)
{
    LoopTally tally;
    const Clock::time_point start{};
    std::vector<Out> held; // what a reordering path keeps back
    for (int n = 0; n < frames; ++n) {
        const Clock::time_point at = start + milliseconds(33) * n;
        tally.sent(std::uint32_t(n), at);
        // Frames reach the tally in the order the path returns them, whatever their times say; the
        // swapped pairs rely on this.
        for (const Out& out : path(std::uint32_t(n), encode_loop_frame(std::uint32_t(n)), at))
            tally.received(out.levels, out.at);
    }
    return tally.figures();
}

} // namespace

// No test keeps anything in a member: each tally is local to its test, so the tests and rows can
// run in any order.
class TestLoopTally : public QObject {
    Q_OBJECT

private slots:
    // Every slot has every bit both ways over 256 frames (all but the check's two slots take every
    // value); numbers read back as sent, past 2^24 too.
    void frames_exercise_every_bit()
    {
        for (int slot = 0; slot < CHANNELS; ++slot) {
            std::set<std::uint8_t> values;
            // `ones` gathers by OR each bit that was ever 1, `zeros` keeps by AND each bit that
            // was never 0. Levels 0x01 and 0x03 alone would leave 0x03 and 0x01: bit 0 never low,
            // bits 2 to 7 never high.
            std::uint8_t ones = 0, zeros = 0xFF;
            // 256 numbers in a row take the lowest byte through every value, while the top byte
            // stays at 1.
            for (std::uint32_t n = 0x01000000; n < 0x01000000 + 256; ++n) {
                const std::uint8_t level = encode_loop_frame(n)[std::size_t(slot)];
                values.insert(level);
                ones |= level;
                zeros &= level;
            }
            QVERIFY2(ones == 0xFF && zeros == 0x00, qPrintable(QString("slot %1 holds a bit").arg(slot + 1)));
            // Indexes from 0, so these are slots 5 and 6 as the messages count them. They are
            // excused from taking 256 different values, but not from the bit test above.
            if (slot != 4 && slot != 5)
                QVERIFY2(values.size() == 256, qPrintable(QString("slot %1 takes %2 values").arg(slot + 1).arg(values.size())));
        }
        // 255 and 256 lie either side of a byte carry, 70000 needs more than 16 bits, 0x12345678
        // has four different bytes, so that a swapped order would show, and the last is the
        // largest number that fits.
        for (const std::uint32_t n : {0u, 1u, 255u, 256u, 70000u, 0x12345678u, 0xFFFFFFFFu}) {
            const LoopLevels frame = encode_loop_frame(n);
            const LoopFrameRead read = read_loop_frame(frame);
            QCOMPARE(read.kind, LoopFrameRead::Kind::Intact);
            QCOMPARE(read.number, n);
        }
        // A dark frame must not pass for frame number 0, which was read back as Intact just above.
        const LoopLevels zeros{};
        QCOMPARE(read_loop_frame(zeros).kind, LoopFrameRead::Kind::Foreign);
    }

    void paths_data()
    {
        // Index into the array in paths(); the rows and that array have to stay in step.
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("figures"); // received lost corrupted duplicated reordered, and the path
        QTest::addColumn<bool>("pass");
        QTest::newRow("clean") << 0 << "300 0 0 0 0" << true;
        QTest::newRow("every 10th dropped") << 1 << "270 30 0 0 0" << false;
        // Frames 0, 50 to 250 make 6. A corrupted frame still counts as received.
        QTest::newRow("slot 100 changed in every 50th") << 2 << "300 0 6 0 0" << false;
        // Frames 0, 7 to 294 make 43. The second copies are counted apart, so received stays at
        // 300.
        QTest::newRow("every 7th twice") << 3 << "300 0 0 43 0" << true;
        QTest::newRow("pairs swapped") << 4 << "300 0 0 0 150" << true;
        QTest::newRow("delayed 20 ms") << 5 << "300 0 0 0 0" << true;
        QTest::newRow("bit 3 held high") << 6 << "300 0 300 0 0" << false;
        QTest::newRow("bit 0 held low") << 7 << "300 0 300 0 0" << false;
        // The counts are as good as on the clean path; the named path alone makes the test fail.
        QTest::newRow("moved 3 channels up") << 8 << "300 0 0 0 0 the path moves every frame 3 channel(s) up" << false;
        QTest::newRow("cut to 256 slots") << 9 << "300 0 0 0 0 the path cuts every frame to 256 slots" << false;
        QTest::newRow("another source merged") << 10
                                               << "300 0 0 0 0 the path merges another source into the frames (highest takes precedence)"
                                               << false;
    }
    void paths()
    {
        QFETCH(int, path);
        QFETCH(QString, figures);
        QFETCH(bool, pass);
        // Outlives the single calls, since the swapping path stores a frame in one call and hands
        // it over in the next.
        std::optional<Out> kept;
        const Path paths[] = {
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) { return std::vector<Out>{{bytes(f), at + milliseconds(2)}}; },
            [](std::uint32_t n, const LoopLevels& f, Clock::time_point at) {
                // Frame 299 is among those dropped, so a loss must be counted even when no later
                // frame arrives to reveal it.
                return n % 10 == 9 ? std::vector<Out>{} : std::vector<Out>{{bytes(f), at}};
            },
            [](std::uint32_t n, const LoopLevels& f, Clock::time_point at) {
                std::vector<std::uint8_t> out = bytes(f);
                // Index 99 is slot 100. XOR changes the level whatever it was, where setting or
                // clearing the bit could leave it as it is.
                if (n % 50 == 0)
                    out[99] ^= 0x40;
                return std::vector<Out>{{out, at}};
            },
            [](std::uint32_t n, const LoopLevels& f, Clock::time_point at) {
                std::vector<Out> out{{bytes(f), at}};
                if (n % 7 == 0)
                    out.push_back({bytes(f), at + milliseconds(1)});
                return out;
            },
            [&kept](std::uint32_t n, const LoopLevels& f, Clock::time_point at) {
                // The order becomes 1, 0, 3, 2. Frame 0 fills `kept` before it is first read, and
                // with an even number of frames none is still held at the end.
                if (n % 2 == 0) {
                    kept = Out{bytes(f), at};
                    return std::vector<Out>{};
                }
                return std::vector<Out>{{bytes(f), at}, *kept};
            },
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) { return std::vector<Out>{{bytes(f), at + milliseconds(20)}}; },
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) {
                std::vector<std::uint8_t> out = bytes(f);
                for (std::uint8_t& level : out)
                    level |= 0x08;
                return std::vector<Out>{{out, at}};
            },
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) {
                std::vector<std::uint8_t> out = bytes(f);
                for (std::uint8_t& level : out)
                    level &= 0xFE;
                return std::vector<Out>{{out, at}};
            },
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) {
                std::vector<std::uint8_t> out(CHANNELS, 0);
                // Channel 1 lands on channel 4, the first three read 0, and the last three levels
                // fall off the end.
                std::copy(f.begin(), f.end() - 3, out.begin() + 3);
                return std::vector<Out>{{out, at}};
            },
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) {
                return std::vector<Out>{{std::vector<std::uint8_t>(f.begin(), f.begin() + 256), at}};
            },
            [](std::uint32_t, const LoopLevels& f, Clock::time_point at) {
                LoopLevels out = f;
                // Slots 201 to 264. No level exceeds 255, so overwriting gives what a merge by
                // highest level would.
                std::fill(out.begin() + 200, out.begin() + 264, std::uint8_t(255)); // a console holding 64 channels at full
                return std::vector<Out>{{bytes(out), at}};
            },
        };
        const LoopFigures got = run_path(paths[path]);
        QString said = QStringLiteral("%1 %2 %3 %4 %5").arg(got.received).arg(got.lost).arg(got.corrupted).arg(got.duplicated).arg(got.reordered);
        if (got.path)
            said += ' ' + *got.path;
        QCOMPARE(said, figures);
        QCOMPARE(got.pass(), pass);
        QCOMPARE(got.sent, 300);
        if (path == 2)
            QCOMPARE(got.first_changed, std::vector<int>{100});
        // Each frame took the same 20 ms, so median and maximum are exact.
        if (path == 5) {
            QCOMPARE(got.median_ms, std::optional<double>(20.0));
            QCOMPARE(got.max_ms, std::optional<double>(20.0));
        }
        // Checked for every path, dropping ones too, so the rate is that of sending. It counts the
        // 299 gaps: 300 frames over 9.867 s would give 30.40 instead of 30.30 and miss the
        // tolerance.
        QVERIFY(got.rate_fps && qAbs(*got.rate_fps - 1000.0 / 33) < 0.01);
    }

    // No latency before a frame is back, no rate before two frames have gone: nothing, not 0.
    void no_figure_for_what_was_not_measured()
    {
        LoopTally tally;
        tally.sent(7, Clock::time_point{});
        LoopFigures figures = tally.figures();
        QCOMPARE(figures.median_ms, std::nullopt);
        QCOMPARE(figures.max_ms, std::nullopt);
        QCOMPARE(figures.rate_fps, std::nullopt);
        // One frame back is enough for a latency, but a rate needs a second one sent. Asking for
        // figures does not end the tally, so it can be asked again.
        tally.received(bytes(encode_loop_frame(7)), Clock::time_point{} + milliseconds(3));
        figures = tally.figures();
        QCOMPARE(figures.median_ms, std::optional<double>(3.0));
        QCOMPARE(figures.rate_fps, std::nullopt);
    }

    // Frames heard on another universe than the way back listens on: where that is the universe
    // they are sent on, the way back's setting is said, not a path that moves them.
    void frames_heard_elsewhere_data()
    {
        QTest::addColumn<std::optional<int>>("sent_on");
        QTest::addColumn<QString>("path");
        QTest::newRow("sent on that universe") << std::optional<int>(1)
                                               << "the frames come back on universe 1, where they are sent, and the way back "
                                                  "listens on another universe";
        QTest::newRow("sent on another") << std::optional<int>(3) << "the path moves the frames to universe 1";
        QTest::newRow("sent where universes are not known") << std::optional<int>() << "the path moves the frames to universe 1";
    }
    void frames_heard_elsewhere()
    {
        QFETCH(std::optional<int>, sent_on);
        QFETCH(QString, path);
        LoopTally tally;
        // An empty value stands for an output whose universe is not known; the verdict then falls
        // back to a path that moves the frames.
        tally.sent_on(sent_on);
        tally.sent(7, Clock::time_point{});
        tally.received_elsewhere(1, bytes(encode_loop_frame(7)));
        const LoopFigures figures = tally.figures();
        QCOMPARE(figures.path, std::optional<QString>(path));
        // Holds for all three rows: frames that come back only on another universe fail the test,
        // even where the way back's setting is the cause.
        QVERIFY(!figures.pass());
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLoopTally)
#include "test_loop_tally.moc"
