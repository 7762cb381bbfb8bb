#pragma once
// A loop test under way: test frames go out at a steady rate, the frames heard back on another path
// are matched to them, and the run is over once every frame is back or the stragglers have had
// their time. Whoever owns it moves the frames (through its output) and hands over what its input
// hears; this keeps the schedule, the figures, and the timeline that the window draws.

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "LoopTally.h"

inline constexpr long long LOOP_DEFAULT_FRAMES = 300;
inline constexpr double LOOP_DEFAULT_RATE = 30;
inline constexpr long long LOOP_MAX_FRAMES = 1'000'000;
inline constexpr double LOOP_MAX_RATE = 1000;
// How long frames still out are waited for once the last has gone.
inline constexpr std::chrono::seconds LOOP_STRAGGLER_WAIT{2};

// Where a loop test's frames come back.
enum class LoopInput { Sacn, ArtNet, EnttecPro };

struct LoopSettings {
    long long frames = LOOP_DEFAULT_FRAMES;
    double rate_fps = LOOP_DEFAULT_RATE;
};

class LoopRun {
public:
    using Clock = LoopTally::Clock;

    // Frames are numbered from `first_number` (below 2^24, so that a run's numbers never wrap):
    // a run that starts from another number than the last one's does not take its stragglers.
    LoopRun(LoopSettings settings, Clock::time_point start, std::uint32_t first_number);

    const LoopSettings& settings() const { return settings_; }
    // When the next frame is due; nothing once every frame has gone out.
    std::optional<Clock::time_point> next_due() const;
    // The next frame to send.
    LoopLevels next_frame() const;
    // The next frame went out at `when`. A run that fell behind (an output that took longer than
    // a frame's time) goes on from there rather than sending the frames it owes in a burst.
    void sent(Clock::time_point when);
    // The last frame went out again, as the output's keep-alive: its copy coming back is no
    // duplicate of the path's making.
    void repeated() { ++repeats_; }
    // A frame heard on the way back.
    void heard(std::span<const std::uint8_t> frame, Clock::time_point when);
    // A frame heard on another universe than the one listened for.
    void heard_elsewhere(int universe, std::span<const std::uint8_t> frame) { tally_.received_elsewhere(universe, frame); }
    // The universe the output sends the frames on, where it has one (LoopTally::sent_on).
    void sent_on(std::optional<int> universe) { tally_.sent_on(universe); }

    long long frames_sent() const { return static_cast<long long>(sent_at_.size()); }
    // Every frame has gone out, and every one is back or the stragglers' time has run out at `now`.
    bool over(Clock::time_point now) const;
    // When the stragglers' time runs out; nothing until the last frame has gone.
    std::optional<Clock::time_point> stragglers_until() const;

    // The figures at `now`. While the run goes on, and once it was stopped, frames sent within
    // LOOP_STRAGGLER_WAIT and not yet back are on their way, not lost; `final` (a run that ran to
    // its end) counts every frame not back as lost.
    LoopFigures figures(Clock::time_point now, bool final = false) const;
    // Each frame's latency in milliseconds, by its place in the run; negative while not back.
    const std::vector<float>& latencies() const { return latency_ms_; }
    // Whether the frame at `index` came back with slots changed.
    bool corrupted(std::size_t index) const { return index < corrupted_.size() && corrupted_[index]; }
    // When each frame went out.
    const std::vector<Clock::time_point>& sent_at() const { return sent_at_; }

private:
    LoopSettings settings_;
    Clock::duration period_;
    Clock::time_point anchor_; // when frame `anchor_index_` was due
    long long anchor_index_ = 0;
    std::uint32_t first_number_;
    LoopTally tally_;
    std::vector<Clock::time_point> sent_at_;
    std::vector<float> latency_ms_;
    std::vector<bool> corrupted_;
    long long repeats_ = 0;
};

// A first frame number for a run that starts at `now`, below 2^24.
std::uint32_t loop_first_number(LoopRun::Clock::time_point now);

// The result as the console's one line: "Loop test passed: 300 of 300 frames back intact, latency
// median 1.2 ms, p99 2.0 ms, max 3.1 ms, 30.0 fps", or what failed; a run stopped: "Loop test
// stopped after 100 of 300 frames: 98 of 100 back intact, 2 on their way, …". A run that failed
// before its `planned` frames had all gone says so at the end.
QString loop_result_line(const LoopFigures& figures, long long planned = 0);
// A latency as the figures show it: "0.04 ms", "12.5 ms"; "—" where none was measured.
QString loop_milliseconds_text(std::optional<double> ms);
// A rate as the figures show it: "30.0 fps"; "— fps" where none was measured.
QString loop_rate_text(std::optional<double> fps);
// The verdict as JSON and the window name it: "pass", "fail", "stopped".
QString loop_verdict_word(LoopVerdict verdict);
// Where the run stands, for a progress line: "120 of 300 frames sent, 118 back, 0 lost".
QString loop_progress_text(const LoopFigures& figures, long long frames);
// {"sent", "received", "lost", "corrupted", "duplicated", "reordered", "latency_ms": {"median",
// "p99", "max"}, "rate_fps", "verdict"}, null for a figure not measured, with "path" where the path
// does something to every frame, "first_changed" where a frame came back corrupted, and
// "stopped_after" (frames sent) and "on_the_way" for a run stopped.
QJsonObject loop_json(const LoopFigures& figures);
