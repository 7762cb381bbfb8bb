#pragma once
// Keeps an output alive while the levels stand still, by the rule its driver gives: when the
// interval has passed since the last frame, the current frame is due again. The keeper only keeps
// time, by the platform's clock; whoever owns the levels sends (the window from a timer, dmxcheck
// from its waits).
//
// A frame that fails stops the keep-alives until a frame goes out again: a pulled interface is not
// hammered, and the operator's next change reports the failure if it lasts.

#include <chrono>
#include <memory>
#include <optional>

#include "core/KeepAlive.h"
#include "platform/Timekeeper.h"

class LineKeeper {
public:
    using Clock = std::chrono::steady_clock;

    explicit LineKeeper(std::shared_ptr<Timekeeper> clock = machine_clock()) : clock_(std::move(clock)) {}

    // A frame went out on an output with this rule; the next one is due an interval from now.
    void frame_sent(KeepAlive interval)
    {
        interval_ = interval;
        last_frame_ = clock_->now();
    }
    // A frame failed, or the output was closed or replaced: nothing is due until the next frame.
    void stop() { interval_.reset(); }

    // When the next keep-alive is due; nothing when none is.
    std::optional<Clock::time_point> next_due() const
    {
        if (!interval_)
            return std::nullopt;
        return last_frame_ + *interval_;
    }
    // How long until then (zero when overdue); nothing when none is due.
    std::optional<std::chrono::milliseconds> time_to_due() const
    {
        const auto due = next_due();
        if (!due)
            return std::nullopt;
        return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(*due - clock_->now()));
    }
    bool due() const
    {
        const auto at = next_due();
        return at && clock_->now() >= *at;
    }

private:
    std::shared_ptr<Timekeeper> clock_;
    KeepAlive interval_;
    Clock::time_point last_frame_{};
};
