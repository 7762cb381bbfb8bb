#pragma once
// A loop test from start to end, for the window and dmxcheck alike: where the frames come back is
// listened to first (nothing goes out when it cannot be), the test frames go out at their rate
// through the active output, each only once the line has taken the one before, the rig goes dark
// as soon as the last is out, the stragglers are waited for, and the input is let go.
//
// Whoever owns it calls advance() when it says and shows what it likes of run() meanwhile; the
// result is result() once it is over.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "control/ChannelControl.h"
#include "control/LoopRun.h"
#include "core/DMXError.h"
#include "core/LogSink.h"
#include "monitor/Monitor.h"
#include "platform/Platform.h"

// Where the frames come back: a universe through a card (none: every card), or an input's port.
struct LoopWayBack {
    LoopInput input = LoopInput::Sacn;
    int universe = 1;
    std::optional<std::uint32_t> via;
    QString port;
};

// "sACN universe 1 via 10.0.0.2", "the Enttec Pro input on /dev/ttyUSB1".
QString loop_back_text(const LoopWayBack& back);

// How often a run that waits for its stragglers looks whether every frame is back.
inline constexpr std::chrono::milliseconds LOOP_STRAGGLER_POLL{10};
// How soon a frame that found the line still busy with the last one is tried again.
inline constexpr std::chrono::milliseconds LOOP_LINE_BUSY_RETRY{1};

class LoopSession {
public:
    using Clock = LoopRun::Clock;

    // Why a run ended.
    enum class End { NotYet, Done, Stopped, OutputFailed, InputLost };

    struct Hooks {
        // The lines of the run: an input lost, a keep-alive that failed.
        LogSink log;
        // Warnings that fail nothing: the monitor's own, a port another program holds.
        std::function<void(const QString&)> warn;
        // The all-0 frame that leaves the rig dark; sent quietly through the output when empty.
        std::function<void()> go_dark;
        // Hands the test frame in the levels to the output; false when it failed (its line said).
        // Handed over without waiting when empty.
        std::function<bool()> send;
        // The run ends, and why: told before the all-0 frame goes out. May be empty.
        std::function<void(End why)> ending;
        // Art-Net's port goes to the input while it listens there (node discovery pauses).
        std::function<void(bool lent)> lend_artnet_port;
    };

    // Keeps the schedule by the platform's clock.
    LoopSession(ChannelControl& control, const Platform& platform, Hooks hooks);
    ~LoopSession();

    // Listens where the frames come back. What went wrong when it cannot: "Error starting the
    // loop's input: /dev/ttyUSB1: …".
    std::optional<DMXError> listen(const LoopWayBack& back);
    // Starts the run at now; the input listens already.
    void start(LoopSettings settings);
    // Does what is due now: the next frame (once the line is free), the all-0 frame after the
    // last, the output's keep-alive where its owner keeps the line alive, the end once every frame
    // is back or the stragglers' time has run out. When to come back; nothing once it has ended.
    std::optional<Clock::time_point> advance();
    // Ends the run early: dark at once, the input let go.
    void stop();

    bool running() const { return run_ && end_ == End::NotYet; }
    End end() const { return end_; }
    // The run under way or the last; none before the first.
    const LoopRun* run() const { return run_ ? &*run_ : nullptr; }
    // The run's result once it has ended: every frame not back lost where it ran to its end; a
    // run stopped (stop()) is said as stopped, its frames still on their way not lost.
    LoopFigures result() const;
    const LoopWayBack& back() const { return back_; }

private:
    void finish(End why);
    void dark();

    ChannelControl& control_;
    const Platform& platform_;
    Hooks hooks_;
    LoopWayBack back_;
    std::unique_ptr<Monitor> input_;
    std::optional<LoopRun> run_;
    End end_ = End::NotYet;
    bool dark_ = true;
    bool lent_ = false;
    bool input_lost_ = false;
    long long failed_before_ = 0; // the output's failed frames when the run started
};
