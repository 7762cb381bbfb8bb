#pragma once
// Art-Net's RDM packets (Art-Net 4): ArtTodRequest and ArtTodControl to a node's output port by
// Port-Address, the ArtTodData it answers with (its table of the UIDs on that port's line, in
// blocks), and ArtRdm, which carries one E1.20 packet without its start code either way.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PortAddress.h"
#include "RdmPacket.h"

inline constexpr std::uint16_t ARTNET_OP_TOD_REQUEST = 0x8000;
inline constexpr std::uint16_t ARTNET_OP_TOD_DATA = 0x8100;
inline constexpr std::uint16_t ARTNET_OP_TOD_CONTROL = 0x8200;
inline constexpr std::uint16_t ARTNET_OP_RDM = 0x8300;
inline constexpr std::uint8_t ARTNET_TOD_FULL = 0x00;
inline constexpr std::uint8_t ARTNET_TOD_NAK = 0xFF;
inline constexpr std::uint8_t ARTNET_TOD_FLUSH = 0x01;

// Asks the node for its table of `port_address`.
std::vector<std::uint8_t> encode_art_tod_request(PortAddress port_address);
// Asks the node to forget its table of `port_address` and discover the line again.
std::vector<std::uint8_t> encode_art_tod_flush(PortAddress port_address);
// One E1.20 request (start code 0xCC first, as encode_rdm_request makes it) to `port_address`.
std::vector<std::uint8_t> encode_art_rdm(PortAddress port_address, std::span<const std::uint8_t> rdm);

struct ArtTodData {
    PortAddress port_address = PortAddress::from_bits(0);
    std::uint8_t command_response = ARTNET_TOD_FULL;
    int uid_total = 0;
    int block = 0;
    std::vector<RdmUid> uids;
};
// Nothing for anything but an ArtTodData whose UID count fits the datagram.
std::optional<ArtTodData> parse_art_tod_data(std::span<const std::uint8_t> datagram);
// A node's ArtTodData, as the tests' fake node sends it.
std::vector<std::uint8_t> encode_art_tod_data(PortAddress port_address, int uid_total, int block, std::span<const RdmUid> uids);

struct ArtRdmIn {
    PortAddress port_address = PortAddress::from_bits(0);
    std::vector<std::uint8_t> rdm; // start code 0xCC put back first
};
std::optional<ArtRdmIn> parse_art_rdm(std::span<const std::uint8_t> datagram);
