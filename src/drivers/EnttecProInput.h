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

// The status byte of a label-5 message: what the widget lost before this frame.
inline constexpr std::uint8_t ENTTEC_PRO_QUEUE_OVERFLOW = 0x01; // its receive queue overflowed
inline constexpr std::uint8_t ENTTEC_PRO_OVERRUN = 0x02;        // its receiver was overrun

// How long one read waits for bytes: also how long stop() may take.
inline constexpr std::chrono::milliseconds INPUT_READ_WAIT{50};

// A label-5 message's data: status, start code, then the slots received (up to 512 are kept).
struct EnttecProReceived {
    std::uint8_t status = 0;
    std::uint8_t start_code = 0;
    std::span<const std::uint8_t> levels;
};
// Nothing for data too short to hold a status and a start code.
std::optional<EnttecProReceived> parse_enttec_pro_received(std::span<const std::uint8_t> data);

// Cuts the byte stream from a widget into messages, whatever pieces the bytes come in. A message
// must start with 7E, give a length up to 600 and end with E7 where the length says; anything else
// is passed over, and the search for the next 7E goes on from the byte that broke it.
class EnttecProParser {
public:
    using Message = std::function<void(std::uint8_t label, std::span<const std::uint8_t> data)>;
    void feed(std::span<const std::uint8_t> bytes, const Message& message);
    // Messages passed over: a wrong length or end byte.
    long long broken() const { return broken_; }

private:
    enum class State { Hunt, Label, LengthLow, LengthHigh, Data, End };
    State state_ = State::Hunt;
    std::uint8_t label_ = 0;
    std::size_t length_ = 0;
    std::vector<std::uint8_t> data_;
    long long broken_ = 0;
};

// What the input received since the last take().
struct DmxInputBatch {
    long long frames = 0;            // frames of levels (start code 0, no loss reported)
    long long other_start_codes = 0; // frames with another start code (RDM, text...): passed over
    long long overflows = 0;         // frames that came after a receive queue overflow
    long long overruns = 0;          // frames that came after a receive overrun
    // The levels of the newest frame of levels, and how many slots it had.
    std::optional<std::array<std::uint8_t, CHANNELS>> levels;
    int slot_count = 0;
    // The reading ended: why, and whether the widget has left the machine.
    std::optional<QString> ended;
    bool gone = false;

    bool empty() const { return frames == 0 && other_start_codes == 0 && overflows == 0 && overruns == 0 && !ended; }
    // One batch after another: counts add up, the newer levels win.
    void add(const DmxInputBatch& later);
    // Takes one label-5 message.
    void take(const EnttecProReceived& received);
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
