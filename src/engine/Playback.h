#pragma once
// A capture played back: each frame leaves at its recorded offset from the start (divided by the
// speed), reckoned from the start each time so that no error adds up over a long file; each
// recorded universe goes to the universe the map names (the same number where it names none),
// and frames of universes the output does not send to are passed over. Looping starts the capture
// again one frame interval after its last frame. The window and dmxcheck both run it, each on its
// own clock: advance() sends what is due and says when the next frame is.

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

#include "capture/Capture.h"
#include "core/Dmx.h"
#include "core/UniverseSet.h"

struct PlaySettings {
    std::map<int, int> map; // recorded universe → the universe it is played to
    double speed = 1.0;     // 2: twice as fast
    bool loop = false;
};

inline constexpr double PLAY_SLOWEST = 0.01;
inline constexpr double PLAY_FASTEST = 100.0;
// Between a loop's last frame and the next loop's first, where the capture does not show it.
inline constexpr std::chrono::nanoseconds PLAY_LOOP_GAP_DEFAULT{22'727'273}; // one frame at 44 fps

class Playback {
public:
    using Clock = std::chrono::steady_clock;
    using Send = std::function<void(int universe, DMXFrame levels)>;

    // `targets`: the universes the output sends to (an output of one line: universe 1). Reads
    // nothing of `capture` after the call but its frames, which must outlive the playback.
    Playback(const Capture& capture, PlaySettings settings, UniverseSet targets, Send send);

    // The universe a recorded one plays to.
    int target_of(int recorded) const;
    // The recorded universes that play to one of the targets, and the targets that get nothing.
    UniverseSet played() const;
    UniverseSet unfed() const;

    // The first frame leaves at `now`.
    void start(Clock::time_point now);
    // Sends every frame due by `now`, in order; the time the next is due, or nothing once the
    // last has gone (never, looping a capture longer than an instant).
    std::optional<Clock::time_point> advance(Clock::time_point now);
    bool finished() const { return finished_; }
    // Where the playback stands in the capture, and which loop it is in (0 first).
    std::chrono::nanoseconds position(Clock::time_point now) const;
    long long loop() const { return loop_; }
    long long frames_sent() const { return sent_; }
    // "1:02.5 of 10:00.0", with " · loop 3" from the second loop on.
    QString progress_text(Clock::time_point now) const;
    // The capture's length on the clock at this speed.
    Clock::duration length() const;

private:
    Clock::time_point due(std::size_t index, long long loop) const;

    const Capture& capture_;
    PlaySettings settings_;
    UniverseSet targets_;
    Send send_;
    std::vector<int> target_; // per frame: where it goes, 0 where it is passed over
    std::chrono::nanoseconds period_{0};
    Clock::time_point start_{};
    std::size_t next_ = 0;
    long long loop_ = 0;
    long long sent_ = 0;
    bool finished_ = false;
};

// "1=11,2=12" read as a map: recorded universes to those played to, each 1 to `highest`, none
// named twice. Throws DMXError in words ("--map: 1=x is not a universe").
std::map<int, int> read_universe_map(const QString& text, int highest, const QString& what);
