#pragma once
// The bytes of one DMX frame on a serial line, built from levels alone.

#include <cstddef>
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
