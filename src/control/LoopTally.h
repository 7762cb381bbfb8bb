#pragma once
// What a path did to the frames of a loop test: each frame sent is noted with its time, each frame
// read back is matched to it by its number, and the figures follow: received, lost, corrupted
// (with the first slots that differed), duplicated, out of order, the latency from send to
// receipt, the rate achieved, and a verdict that passes only with nothing lost or corrupted. A
// path that moves frames along the channels or to another universe, cuts them short or merges
// another source into them is named once as such, not counted as corruption frame by frame.

#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "protocol/LoopFrame.h"

// A run passes, fails, or was stopped before it could say either.
enum class LoopVerdict { Pass, Fail, Stopped };

struct LoopFigures {
    long long sent = 0, received = 0, lost = 0, corrupted = 0, duplicated = 0, reordered = 0;
    long long foreign = 0; // frames that were no test frame (another source's, the all-0 frame)
    // Frames sent lately and not back yet: on their way, not lost (while a run goes on, and when
    // it was stopped).
    long long on_the_way = 0;
    // Nothing where nothing was measured: no latency before a frame is back, no rate before two
    // frames have gone.
    std::optional<double> median_ms, p99_ms, max_ms;
    std::optional<double> rate_fps; // frames sent a second, over the run
    std::vector<int> first_changed; // the slots (from 1) the first corrupted frame changed
    std::optional<QString> path;    // what the path does to every frame, where it does something
    // Test frames heard on another universe of the same protocol, and the first such universe.
    long long elsewhere = 0;
    int elsewhere_universe = 0;
    // The run was stopped before its end: what it had sent and heard so far.
    bool stopped = false;
    bool pass() const { return !stopped && received > 0 && lost == 0 && corrupted == 0 && !path; }
    LoopVerdict verdict() const { return stopped ? LoopVerdict::Stopped : pass() ? LoopVerdict::Pass : LoopVerdict::Fail; }
};

// A frame back for the first time: which, and how late.
struct LoopBack {
    std::uint32_t number = 0;
    double latency_ms = 0;
    bool corrupted = false; // with slots not as sent
};

class LoopTally {
public:
    using Clock = std::chrono::steady_clock;

    void sent(std::uint32_t number, Clock::time_point when);
    // A frame read back; what came back for the first time, if it did.
    std::optional<LoopBack> received(std::span<const std::uint8_t> levels, Clock::time_point when);
    // A frame heard on `universe`, another than the one listened for: a test frame there means
    // the path moves the frames to that universe.
    void received_elsewhere(int universe, std::span<const std::uint8_t> levels);
    // The universe the frames are sent on, where it is one of the way back's protocol: test frames
    // heard there while the way back listens elsewhere are the settings' doing, not the path's.
    void sent_on(std::optional<int> universe) { sent_universe_ = universe; }
    // Every frame sent has come back.
    bool all_back() const { return back_.size() == sent_.size(); }
    // The figures as they stand: frames sent and not (yet) back count as lost.
    LoopFigures figures() const;

private:
    std::map<std::uint32_t, Clock::time_point> sent_;
    std::set<std::uint32_t> back_;
    std::vector<double> latencies_ms_;
    double max_ms_ = 0;
    std::optional<Clock::time_point> first_sent_, last_sent_;
    std::optional<std::uint32_t> highest_;
    std::optional<int> sent_universe_;
    LoopFigures counts_;
};
