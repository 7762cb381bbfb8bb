#pragma once
// The bytes of one DMX frame on a serial line, built from levels alone.

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint8_t ENTTEC_PRO_START = 0x7E;
inline constexpr std::uint8_t ENTTEC_PRO_END = 0xE7;
inline constexpr std::uint8_t ENTTEC_PRO_SEND_DMX = 6; // "Output Only Send DMX Packet Request"
inline constexpr std::uint8_t DMX_START_CODE = 0;

// Enttec DMX USB Pro message, label 6: 7E 06, data length (start code + levels) low byte first,
// start code 0, the levels, E7. Nothing is escaped: the length alone tells where the levels end.
std::vector<std::uint8_t> encode_enttec_pro_dmx(std::span<const std::uint8_t> levels);

// A DMX-512 packet as it follows the break and mark after break: start code 0, then the levels.
std::vector<std::uint8_t> encode_dmx512_packet(std::span<const std::uint8_t> levels);
