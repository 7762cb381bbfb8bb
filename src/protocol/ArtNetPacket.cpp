/*
 * Builds and reads ArtDmx datagrams, and the header shared with other Art-Net packets. Encoding
 * starts from that header, then adds the addressing, the length and the levels. Parsing checks
 * sizes before touching the fields, so short or malformed input yields nullopt rather than a read
 * past the end.
 */
#include "ArtNetPacket.h"

#include <algorithm>

std::vector<std::uint8_t> artnet_header(std::uint16_t opcode)
{
    std::vector<std::uint8_t> header(12, 0);
    std::copy(std::begin(ARTNET_ID), std::end(ARTNET_ID), header.begin());
    header[8] = static_cast<std::uint8_t>(opcode & 0xFF); // low byte first
    header[9] = static_cast<std::uint8_t>(opcode >> 8);
    // Byte 10, the high half, keeps the zero from the fill above.
    header[11] = ARTNET_PROTOCOL_VERSION; // high byte (0) first
    return header;
}

std::vector<std::uint8_t> encode_artdmx(int universe, std::span<const std::uint8_t> levels)
{
    const PortAddress port_address = PortAddress::nearest(universe);
    const std::size_t length = levels.size();

    std::vector<std::uint8_t> packet = artnet_header(ARTNET_OP_DMX);
    packet.resize(ARTDMX_HEADER_SIZE + length);
    packet[12] = 0;    // sequence numbering off
    packet[13] = 0;    // physical input port
    packet[14] = port_address.sub_uni();
    packet[15] = port_address.net();
    // High byte first, unlike the opcode: 512 levels give 2, then 0.
    packet[16] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
    packet[17] = static_cast<std::uint8_t>(length & 0xFF);
    std::copy(levels.begin(), levels.end(), packet.begin() + ARTDMX_HEADER_SIZE);
    return packet;
}

bool has_artnet_header(std::span<const std::uint8_t> datagram, std::uint16_t opcode)
{
    // The size test must come first, as the comparisons read up to byte 9. The version is not
    // examined here.
    return datagram.size() >= 10 && std::equal(std::begin(ARTNET_ID), std::end(ARTNET_ID), datagram.begin()) &&
           datagram[8] == (opcode & 0xFF) && datagram[9] == (opcode >> 8);
}

std::optional<ArtDmxIn> parse_artdmx(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < ARTDMX_HEADER_SIZE + 2 || !has_artnet_header(datagram, ARTNET_OP_DMX))
        return std::nullopt;
    const unsigned version = (unsigned(datagram[10]) << 8) | datagram[11];
    const std::size_t length = (std::size_t(datagram[16]) << 8) | datagram[17];
    // The stated length must fit in what arrived; bytes beyond it are ignored. With 512 levels the
    // datagram needs at least 530 bytes.
    if (version < ARTNET_PROTOCOL_VERSION || length < 2 || length > 512 || ARTDMX_HEADER_SIZE + length > datagram.size())
        return std::nullopt;
    ArtDmxIn dmx;
    dmx.sequence = datagram[12];
    dmx.physical = datagram[13];
    // Byte 15 is the high part: 1 there and 0x23 in byte 14 make 0x0123.
    dmx.port_address = PortAddress::from_bits(unsigned(datagram[15]) << 8 | datagram[14]);
    dmx.levels.assign(datagram.begin() + ARTDMX_HEADER_SIZE, datagram.begin() + std::ptrdiff_t(ARTDMX_HEADER_SIZE + length));
    return dmx;
}
