#pragma once
// The 512 channel levels, the active driver slot, and the rule that every change of levels sends
// exactly one frame through the active driver, synchronously, and reports it in the console.
//
// Outputs whose line needs a steady stream of frames (a break-framed serial line) also get the
// current frame again whenever none has gone out for LINE_REFRESH_INTERVAL, without a console
// line. A refresh that fails stops the refreshing until a frame caused by the operator succeeds.

#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "LogSink.h"
#include "drivers/BaseDMXDriver.h"

// DMX-512 receivers take a line with no break for a second as lost signal.
inline constexpr std::chrono::milliseconds LINE_REFRESH_INTERVAL{800};

class ChannelControl {
public:
    explicit ChannelControl(LogSink log);
    ~ChannelControl();

    // Index i is DMX channel i + 1.
    std::array<std::uint8_t, CHANNELS> channel_values{};
    // The active driver, or empty. Replace it only after close_driver().
    std::unique_ptr<BaseDMXDriver> driver;
    // Shows the levels again after a bulk change (faders, then overview); may be empty.
    std::function<void()> redraw;
    // How long the line may stay without a frame before it is refreshed.
    std::chrono::milliseconds refresh_interval = LINE_REFRESH_INTERVAL;

    // Sends the frame after `channel` (an index) has been set to `value`, with its console line.
    void send_dmx(int channel, int value, bool log_monitor = false);
    void all_off();
    void all_on();

    // Closes and drops the active driver, if any, and ends its refreshing; never fails.
    void close_driver() noexcept;

    // Whether a refresh is due to come; for tests and the benchmark.
    bool refreshing() const { return refresh_timer_.isActive(); }

    // "Channel 007 = 128"
    static QString channel_line(int channel, int value);

private:
    using Clock = std::chrono::steady_clock;

    void set_all(std::uint8_t level, const QString& done_line);
    void send_frame();
    void frame_sent();
    void on_refresh_due();

    LogSink log_;
    QTimer refresh_timer_;
    Clock::time_point last_frame_{};
};
