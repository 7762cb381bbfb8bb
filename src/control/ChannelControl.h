#pragma once
// The 512 channel levels, the active driver slot, and the rule that every change of levels sends
// exactly one frame through the active driver, synchronously, and reports it in the console.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "LogSink.h"
#include "drivers/BaseDMXDriver.h"

class ChannelControl {
public:
    explicit ChannelControl(LogSink log);
    ~ChannelControl();

    // Index i is DMX channel i + 1.
    std::array<std::uint8_t, CHANNELS> channel_values{};
    // The active driver, or empty.
    std::unique_ptr<BaseDMXDriver> driver;
    // Shows the levels again after a bulk change (faders, then overview); may be empty.
    std::function<void()> redraw;

    // Sends the frame after `channel` (an index) has been set to `value`, with its console line.
    void send_dmx(int channel, int value, bool log_monitor = false);
    void all_off();
    void all_on();

    // Closes and drops the active driver, if any; never fails.
    void close_driver() noexcept;

    // "Channel 007 = 128"
    static QString channel_line(int channel, int value);

private:
    void set_all(std::uint8_t level, const QString& done_line);
    void send_frame();

    LogSink log_;
};
