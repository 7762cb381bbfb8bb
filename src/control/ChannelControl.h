#pragma once
// The 512 channel levels, the active driver slot, and the rule that every change of levels sends
// exactly one frame through the active driver, synchronously, and reports it in the console.
//
// While the levels stand still, the output is kept alive by its driver's own rule (LineKeeper):
// the current frame goes out again, without a console line. In the window a timer does that; a
// program without an event loop (dmxcheck) calls keep_alive() from its waits instead.
//
// An output whose interface has left the machine is missing: its port is let go, and frames are
// held back without a word until a new driver takes the slot (the interface found again).

#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "LineKeeper.h"
#include "core/LogSink.h"
#include "drivers/BaseDMXDriver.h"

class ChannelControl {
public:
    // Who runs the keep-alives: the event loop's timer, or the caller through keep_alive().
    enum class KeepAliveTimer { Qt, Caller };

    explicit ChannelControl(LogSink log, KeepAliveTimer timer = KeepAliveTimer::Qt, LineKeeper::Now now = LineKeeper::Clock::now);
    ~ChannelControl();

    // Index i is DMX channel i + 1.
    std::array<std::uint8_t, CHANNELS> channel_values{};
    // The active driver, or empty. Replace it only after close_driver().
    std::unique_ptr<BaseDMXDriver> driver;
    // Shows the levels again after a bulk change (faders, then overview); may be empty.
    std::function<void()> redraw;
    // Runs once when a frame finds the active interface gone (after that frame's error line).
    std::function<void()> on_output_gone;

    // Sends the frame after `channel` (an index) has been set to `value`, with its console line.
    void send_dmx(int channel, int value, bool log_monitor = false);
    void all_off();
    void all_on();
    // Sends the current levels as they stand; a failure is logged as `error_prefix` and its message.
    // Returns whether the frame went out (true also when no driver is active; false, quietly,
    // while the output is missing).
    bool send_current_frame(const QString& error_prefix = QStringLiteral("Error sending DMX: "));

    // Sends the current frame again if the output's keep-alive is due. Quiet: returns the failure's
    // message, if the frame failed, and writes nothing to the console.
    std::optional<QString> keep_alive();
    // How long until the next keep-alive is due; nothing while none is.
    std::optional<std::chrono::milliseconds> time_to_keep_alive() const { return keeper_.time_to_due(); }

    // Closes and drops the active driver, if any, and ends its keep-alives; never fails.
    void close_driver() noexcept;

    // The active interface has gone: its port is closed and frames are held back until the slot
    // gets a new driver. Never fails.
    void output_gone() noexcept;
    bool output_missing() const { return missing_; }

    // "Channel 007 = 128"
    static QString channel_line(int channel, int value);

private:
    void send_frame();
    void arm_timer();
    void set_all(std::uint8_t level, const QString& done_line);

    LogSink log_;
    LineKeeper keeper_;
    std::unique_ptr<QTimer> timer_;
    bool missing_ = false;
};
