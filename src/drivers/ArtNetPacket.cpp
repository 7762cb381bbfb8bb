/*
 * Builds ArtDmx datagrams in memory: the universe becomes a Port-Address counted from 0,
 * artnet_header() lays down the first 12 bytes, and encode_artdmx() adds its own fields and the
 * levels behind them.
 */
#include "ArtNetPacket.h"

#include <algorithm>

namespace {

constexpr std::uint16_t ARTNET_OP_DMX = 0x5000;

} // namespace

std::optional<std::uint16_t> artnet_port_address(long long universe)
{
    if (universe < ARTNET_MIN_UNIVERSE || universe > ARTNET_MAX_UNIVERSE)
        return std::nullopt;
    return static_cast<std::uint16_t>(universe - 1);
}

std::vector<std::uint8_t> artnet_header(std::uint16_t opcode)
{
    std::vector<std::uint8_t> header(12, 0);
    std::copy(std::begin(ARTNET_ID), std::end(ARTNET_ID), header.begin());
    header[8] = static_cast<std::uint8_t>(opcode & 0xFF); // low byte first
    header[9] = static_cast<std::uint8_t>(opcode >> 8);
    header[11] = ARTNET_PROTOCOL_VERSION; // high byte (0) first
    return header;
}

std::vector<std::uint8_t> encode_artdmx(int universe, std::span<const std::uint8_t> levels)
{
    // Clamped first, so the optional always holds a value here; universe 0 is raised to 1 and
    // gives Port-Address 0.
    const std::uint16_t port_address = *artnet_port_address(std::clamp(universe, ARTNET_MIN_UNIVERSE, ARTNET_MAX_UNIVERSE));
    const std::size_t length = levels.size();

    std::vector<std::uint8_t> packet = artnet_header(ARTNET_OP_DMX);
    packet.resize(ARTDMX_HEADER_SIZE + length);
    packet[12] = 0;    // sequence numbering off
    packet[13] = 0;    // physical input port
    // Low byte first, unlike the length below: Port-Address 299 (0x012B) gives 0x2B here and 0x01
    // in the next byte.
    packet[14] = static_cast<std::uint8_t>(port_address & 0xFF); // SubUni: Sub-Net and Universe
    packet[15] = static_cast<std::uint8_t>(port_address >> 8);   // Net
    // High byte first: 512 levels (0x0200) give 2, then 0.
    packet[16] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    packet[17] = static_cast<std::uint8_t>(length & 0xFF);
    std::copy(levels.begin(), levels.end(), packet.begin() + ARTDMX_HEADER_SIZE);
    return packet;
}
