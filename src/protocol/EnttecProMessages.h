#pragma once
// The bytes on a serial line, both ways: one DMX frame as a break-framed line carries it, and the
// Enttec DMX USB Pro's widget messages, built and cut from the byte stream a widget sends.

#include <cstddef>
#include <functional>
#include <optional>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint8_t ENTTEC_PRO_START = 0x7E;
inline constexpr std::uint8_t ENTTEC_PRO_END = 0xE7;
inline constexpr std::uint8_t ENTTEC_PRO_RECEIVED_DMX = 5; // "Received DMX Packet", from the widget
inline constexpr std::uint8_t ENTTEC_PRO_SEND_DMX = 6;     // "Output Only Send DMX Packet Request"
inline constexpr std::uint8_t ENTTEC_PRO_RECEIVE_MODE = 8; // "Receive DMX on Change"
// The most data bytes a widget message carries.
inline constexpr std::size_t ENTTEC_PRO_MAX_DATA = 600;
inline constexpr std::uint8_t DMX_START_CODE = 0;

// Enttec DMX USB Pro message: 7E, the label, the data length low byte first, the data, E7.
std::vector<std::uint8_t> encode_enttec_pro_message(std::uint8_t label, std::span<const std::uint8_t> data);

// Enttec DMX USB Pro message, label 6: 7E 06, data length (start code + levels) low byte first,
// start code 0, the levels, E7. Nothing is escaped: the length alone tells where the levels end.
std::vector<std::uint8_t> encode_enttec_pro_dmx(std::span<const std::uint8_t> levels);

// Label 8: the widget sends every DMX frame it receives on its input as a label-5 message, or
// (changes_only) only the channels that changed, as label 9.
std::vector<std::uint8_t> encode_enttec_pro_receive_mode(bool changes_only);

// A DMX-512 packet as it follows the break and mark after break: start code 0, then the levels.
std::vector<std::uint8_t> encode_dmx512_packet(std::span<const std::uint8_t> levels);

// The status byte of a label-5 message: what the widget lost before this frame.
inline constexpr std::uint8_t ENTTEC_PRO_QUEUE_OVERFLOW = 0x01; // its receive queue overflowed
inline constexpr std::uint8_t ENTTEC_PRO_OVERRUN = 0x02;        // its receiver was overrun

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
