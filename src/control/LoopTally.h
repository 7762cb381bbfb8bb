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

struct LoopFigures {
    long long sent = 0, received = 0, lost = 0, corrupted = 0, duplicated = 0, reordered = 0;
    long long foreign = 0; // frames that were no test frame (another source's, the all-0 frame)
    double median_ms = 0, p99_ms = 0, max_ms = 0;
    double rate_fps = 0; // frames sent a second, over the run
    std::vector<int> first_changed; // the slots (from 1) the first corrupted frame changed
    std::optional<QString> path;    // what the path does to every frame, where it does something
    // Test frames heard on another universe of the same protocol, and the first such universe.
    long long elsewhere = 0;
    int elsewhere_universe = 0;
    bool pass() const { return received > 0 && lost == 0 && corrupted == 0 && !path; }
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
    LoopFigures counts_;
};
