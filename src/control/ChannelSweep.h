#pragma once
// The channel sweep: lights one channel after another at full level, one step per delay, until it
// is stopped or has run its passes; then all channels go off. The window runs it on a worker
// thread of its own; dmxcheck on its one thread (run_here()), with every step the same.
//
// The worker only times the steps, and waits for each step's frame to leave before the next. Each
// step, the reading of the delay and the final ALL OFF are handed to the UI thread, which owns
// every level, widget and output. The worker shares nothing with the window but a small state
// object (and what it waits on for the line), so a window closed mid-sweep is never touched again.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Dmx.h"
#include "platform/Timekeeper.h"
#include "platform/UiDispatcher.h"

inline constexpr int DEFAULT_SCAN_DELAY_MS = 100;
// The window's two ways across a set of universes.
inline constexpr const char* SWEEP_TOGETHER = "All universes";
inline constexpr const char* SWEEP_IN_TURN = "Each in turn";
inline constexpr int MIN_SCAN_DELAY_MS = 10;

// The channels a sweep lights, as indexes (channel 1 is 0), and how often; the window's: every
// channel, until stopped.
struct SweepPlan {
    int first = 0;
    int last = CHANNELS - 1;
    int passes = 0; // 0: until stopped
    // Across a set of universes: each one's channels in turn, the others dark (their order here);
    // empty: every universe of the output together, the same channel lit on all.
    std::vector<int> in_turn = {};
};

class ChannelSweep {
public:
    // What a sweep does to the window; each runs on the UI thread.
    struct Steps {
        std::function<int()> read_delay;     // the delay entry's milliseconds, before the floor
        std::function<void(int index)> step; // channel `index` alone at 255, shown, sent and logged
        std::function<void()> finish;        // ALL OFF
        // Runs on the worker's thread once a step's delay has passed, and returns once the step's
        // frame has left: on a line slower than the delay, every channel still lights, in order.
        // May be empty.
        std::function<void()> wait_for_line = {};
        // A pass begins (0 for the first); may be empty.
        std::function<void(long long pass)> pass_starts = {};
        // In turn: `universe` alone is lit from now on; none (at the end, before `finish`): every
        // universe carries the levels again. May be empty.
        std::function<void(std::optional<int> universe)> universe_starts = {};
    };

    // Waits between steps; the default waits on `clock` (and wakes early only for a close or a new
    // sweep).
    using Wait = std::function<void(std::chrono::milliseconds)>;

    ChannelSweep(std::shared_ptr<UiDispatcher> dispatcher, Steps steps, Wait wait = {}, SweepPlan plan = {},
                 std::shared_ptr<Timekeeper> clock = machine_clock());
    // Closes: a running worker does nothing more, and nobody waits for it.
    ~ChannelSweep();

    // The sweep flag: set from start() until stop() or close().
    bool scan_active() const;
    // Starts a new worker (the sweep's scan thread). Throws DMXError when no thread can be
    // started. A worker still in its last wait after a stop is superseded: it ends
    // without stepping or switching off, and the new sweep's steps never interleave with its own.
    void start();
    // The plan of the sweeps started from now on.
    void set_plan(SweepPlan plan);
    // Runs a sweep on the calling thread, to its end, with `dispatcher` running the steps there
    // too; a step or a wait may stop() it.
    void run_here();
    // Clears the flag; the worker ends with ALL OFF when its current wait has run out.
    void stop();
    // Clears the flag for good: no step, line, frame or ALL OFF follows.
    void close();

    // Reads a delay text: its whole part in milliseconds, or `fallback` when it holds no number.
    static int parse_delay(const QString& text, int fallback);
    // The delay a sweep steps at for a typed text, and, where that is not the text as typed, what
    // to tell the operator ("SCAN delay 5 ms is under 10 ms: the sweep steps every 10 ms").
    struct TypedDelay {
        int ms = DEFAULT_SCAN_DELAY_MS;
        QString adjusted;
    };
    static TypedDelay read_typed_delay(const QString& text, int fallback);

private:
    struct Shared;
    // Sets the flag and numbers the sweep that starts; nothing once closed.
    std::optional<std::uint64_t> begin();
    static void scan_loop(std::shared_ptr<Shared> shared, std::uint64_t generation);

    std::shared_ptr<Shared> shared_;
};
