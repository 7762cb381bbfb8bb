#pragma once
// An Enttec DMX USB Pro (or an FTDI widget in its mode) as a DMX input: asked for every frame it
// receives (label 8), it hands each one over as a label-5 message. A thread of its own reads the
// port, so that a console at 44 frames a second costs the window one hand-over per burst, and a
// widget pulled out ends the reading at the first read that finds it gone: one word, no storm.

#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/Dmx.h"
#include "platform/SerialPort.h"
#include "protocol/EnttecProMessages.h"

// How long one read waits for bytes: also how long stop() may take.
inline constexpr std::chrono::milliseconds INPUT_READ_WAIT{50};

// One frame of levels as it came, and when it was read.
struct KeptFrame {
    std::vector<std::uint8_t> levels;
    std::chrono::steady_clock::time_point when;
};
// Frames kept between two takes at most: a reader that stops taking costs no more than this.
inline constexpr std::size_t INPUT_FRAMES_KEPT = 1024;

// What the input received since the last take().
struct DmxInputBatch {
    long long frames = 0;            // frames of levels (start code 0, no loss reported)
    long long other_start_codes = 0; // frames with another start code (RDM, text...): passed over
    long long overflows = 0;         // frames that came after a receive queue overflow
    long long overruns = 0;          // frames that came after a receive overrun
    // The levels of the newest frame of levels, and how many slots it had.
    std::optional<std::array<std::uint8_t, CHANNELS>> levels;
    int slot_count = 0;
    // Every frame of levels, oldest first, where the input keeps them (the newest INPUT_FRAMES_KEPT).
    std::vector<KeptFrame> kept;
    // The reading ended: why, and whether the widget has left the machine.
    std::optional<QString> ended;
    bool gone = false;

    bool empty() const { return frames == 0 && other_start_codes == 0 && overflows == 0 && overruns == 0 && !ended; }
    // One batch after another: counts add up, the newer levels win.
    void add(const DmxInputBatch& later);
    // Takes one label-5 message, read at `when`; kept as a frame of its own when `keep`.
    void take(const EnttecProReceived& received, std::chrono::steady_clock::time_point when = {}, bool keep = false);
};

class EnttecProInput {
public:
    EnttecProInput(SerialPortFactory make_port, QString port_name);
    ~EnttecProInput();
    EnttecProInput(const EnttecProInput&) = delete;
    EnttecProInput& operator=(const EnttecProInput&) = delete;

    // Opens the port (57600 8N1, to read), asks the widget for every frame it receives, and reads
    // on a thread of its own until stop(). `ready` runs on that thread each time a batch starts
    // to wait for take(); it should only hand the news to the owner's thread. Throws DMXError as
    // the port's open or the first write does.
    void start(std::function<void()> ready);
    // Ends the reading and closes the port. Idempotent.
    void stop();
    bool running() const { return thread_.joinable(); }
    // What came since the last take(); empty when nothing did.
    DmxInputBatch take();

    const QString port_name;
    // Every frame is handed over (DmxInputBatch::kept), not only the newest. Set before start().
    bool keep_every_frame = false;

private:
    void read_until_stopped(std::unique_ptr<SerialPort> port);
    void publish(DmxInputBatch& batch);

    SerialPortFactory make_port_;
    std::function<void()> ready_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    DmxInputBatch pending_;
};
