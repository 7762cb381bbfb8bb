/*
 * Builds serial messages as byte vectors and leaves sending to the caller. The Enttec encoders
 * share one framing helper, whose `start_code` flag says whether a start code goes before the
 * data; encode_dmx512_packet() adds no framing at all.
 */
#include "SerialFrames.h"

#include <algorithm>

namespace {

std::vector<std::uint8_t> enttec_pro_message(std::uint8_t label, std::span<const std::uint8_t> data, bool start_code)
{
    // The start code counts as data: 512 levels give 513 = 0x0201, sent as 01 then 02.
    const std::size_t length = data.size() + (start_code ? 1 : 0);
    std::vector<std::uint8_t> message;
    // Five bytes surround the data: start, label, two of length, end.
    message.reserve(length + 5);
    message.push_back(ENTTEC_PRO_START);
    message.push_back(label);
    message.push_back(static_cast<std::uint8_t>(length & 0xFF));
    message.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
    if (start_code)
        message.push_back(DMX_START_CODE);
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(ENTTEC_PRO_END);
    return message;
}

} // namespace

std::vector<std::uint8_t> encode_enttec_pro_message(std::uint8_t label, std::span<const std::uint8_t> data)
{
    return enttec_pro_message(label, data, false);
}

std::vector<std::uint8_t> encode_enttec_pro_dmx(std::span<const std::uint8_t> levels)
{
    return enttec_pro_message(ENTTEC_PRO_SEND_DMX, levels, true);
}

std::vector<std::uint8_t> encode_enttec_pro_receive_mode(bool changes_only)
{
    // A named variable because the span needs an address to point at.
    const std::uint8_t mode = changes_only ? 1 : 0;
    return enttec_pro_message(ENTTEC_PRO_RECEIVE_MODE, std::span(&mode, 1), false);
}

std::vector<std::uint8_t> encode_dmx512_packet(std::span<const std::uint8_t> levels)
{
    std::vector<std::uint8_t> packet(levels.size() + 1);
    packet[0] = DMX_START_CODE;
    std::copy(levels.begin(), levels.end(), packet.begin() + 1);
    return packet;
}
