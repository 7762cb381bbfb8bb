#include "ArtNetPacket.h"

#include <algorithm>

std::vector<std::uint8_t> encode_artdmx(int universe, std::span<const std::uint8_t> levels)
{
    // Wide arithmetic: the lowest int minus one is no int.
    const auto port_address = static_cast<unsigned long long>(std::max(0LL, static_cast<long long>(universe) - 1));
    const std::size_t length = levels.size();

    std::vector<std::uint8_t> packet(ARTDMX_HEADER_SIZE + length);
    constexpr std::uint8_t ID[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
    std::copy(std::begin(ID), std::end(ID), packet.begin());
    packet[8] = 0x00;  // OpCode 0x5000 (OpDmx), low byte first
    packet[9] = 0x50;
    packet[10] = 0;    // protocol revision 14, high byte first
    packet[11] = 14;
    packet[12] = 0;    // sequence numbering off
    packet[13] = 0;    // physical input port
    packet[14] = static_cast<std::uint8_t>(port_address & 0xFF);        // SubUni
    packet[15] = static_cast<std::uint8_t>((port_address >> 8) & 0xFF); // Net
    packet[16] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    packet[17] = static_cast<std::uint8_t>(length & 0xFF);
    std::copy(levels.begin(), levels.end(), packet.begin() + ARTDMX_HEADER_SIZE);
    return packet;
}
