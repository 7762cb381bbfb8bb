#include "SerialFrames.h"

#include <algorithm>

std::vector<std::uint8_t> encode_enttec_pro_dmx(std::span<const std::uint8_t> levels)
{
    const std::size_t length = levels.size() + 1; // the start code counts
    std::vector<std::uint8_t> message;
    message.reserve(levels.size() + 6);
    message.push_back(ENTTEC_PRO_START);
    message.push_back(ENTTEC_PRO_SEND_DMX);
    message.push_back(static_cast<std::uint8_t>(length & 0xFF));
    message.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
    message.push_back(DMX_START_CODE);
    message.insert(message.end(), levels.begin(), levels.end());
    message.push_back(ENTTEC_PRO_END);
    return message;
}

std::vector<std::uint8_t> encode_dmx512_packet(std::span<const std::uint8_t> levels)
{
    std::vector<std::uint8_t> packet(levels.size() + 1);
    packet[0] = DMX_START_CODE;
    std::copy(levels.begin(), levels.end(), packet.begin() + 1);
    return packet;
}
