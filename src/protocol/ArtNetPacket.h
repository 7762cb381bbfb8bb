#pragma once
// The Art-Net ArtDmx (OpDmx) datagram, both ways: built from levels alone, and read as a receiver
// reads it; and the header every Art-Net packet opens with.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PortAddress.h"

inline constexpr std::uint16_t ARTNET_PORT = 6454;
inline constexpr int ARTDMX_HEADER_SIZE = 18;
// The ID that opens every Art-Net packet: "Art-Net" and a zero byte.
inline constexpr std::uint8_t ARTNET_ID[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
// Art-Net 4's protocol version, in every packet the tester sends.
inline constexpr std::uint8_t ARTNET_PROTOCOL_VERSION = 14;

// The first 12 bytes of every Art-Net packet: the ID "Art-Net", the OpCode (low byte first) and
// the protocol version (high byte first).
std::vector<std::uint8_t> artnet_header(std::uint16_t opcode);

// The Art-Net ID and `opcode`: the first 10 bytes of every Art-Net packet.
bool has_artnet_header(std::span<const std::uint8_t> datagram, std::uint16_t opcode);

// `universe` counts from 1 as the operator sees it; universe 1 is Port-Address 0. A universe below
// the range gives Port-Address 0, one above it the highest. The levels follow the 18-byte header,
// channel 1 first.
std::vector<std::uint8_t> encode_artdmx(int universe, std::span<const std::uint8_t> levels);

inline constexpr std::uint16_t ARTNET_OP_DMX = 0x5000;

// One ArtDmx as a receiver reads it.
struct ArtDmxIn {
    std::uint8_t sequence = 0; // 0: the sender does not count
    std::uint8_t physical = 0;
    PortAddress port_address = PortAddress::from_bits(0);
    std::vector<std::uint8_t> levels; // 2 to 512 of them, channel 1 first
};

// The ArtDmx `datagram` holds (protocol 14 or later, a length of 2 to 512 that the datagram
// carries); nothing for anything else.
std::optional<ArtDmxIn> parse_artdmx(std::span<const std::uint8_t> datagram);
