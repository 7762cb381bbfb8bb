/*
 * Builds and reads the Art-Net packets that carry RDM. The encoders share one 24-byte header
 * builder, then append or overwrite what their packet adds. Both parsers check size and opcode
 * before touching a field, and return nothing when either is wrong. The RDM bytes themselves pass
 * through unread; only their start code is dropped on the way out and put back on the way in.
 */
#include "ArtNetRdm.h"

#include "ArtNetPacket.h"
#include "ByteFields.h"

namespace {

constexpr std::size_t HEADER = 24; // to Address, in every one of these packets
constexpr std::size_t TOD_DATA_HEADER = 28;
constexpr std::uint8_t RDM_VERSION = 0x01; // E1.20-2006 and later

// Header, the spares, Net, Command and Address (the low byte of the Port-Address).
std::vector<std::uint8_t> art_rdm_header(std::uint16_t opcode, PortAddress port_address, std::uint8_t command, bool rdm_version)
{
    std::vector<std::uint8_t> packet = artnet_header(opcode);
    packet.resize(HEADER, 0);
    if (rdm_version)
        packet[12] = RDM_VERSION;
    packet[21] = port_address.net();
    packet[22] = command;
    packet[23] = port_address.sub_uni();
    return packet;
}

// Net without its top bit goes above the low byte: 0x12 at 21 and 0x34 at 23 give Port-Address
// 0x1234.
PortAddress port_address_at(std::span<const std::uint8_t> datagram) { return PortAddress::from_bits(unsigned(datagram[21] & 0x7F) << 8 | datagram[23]); }

} // namespace

std::vector<std::uint8_t> encode_art_tod_request(PortAddress port_address)
{
    std::vector<std::uint8_t> packet = art_rdm_header(ARTNET_OP_TOD_REQUEST, port_address, ARTNET_TOD_FULL, false);
    // AdCount, then the 32 addresses of which one is used.
    packet[23] = 1;
    // The header builder put the address at 23, where this packet keeps its count, so it is sent
    // again here at 24. The packet ends up 56 bytes long.
    packet.push_back(port_address.sub_uni());
    packet.resize(HEADER + 32, 0);
    return packet;
}

std::vector<std::uint8_t> encode_art_tod_flush(PortAddress port_address)
{
    return art_rdm_header(ARTNET_OP_TOD_CONTROL, port_address, ARTNET_TOD_FLUSH, false);
}

std::vector<std::uint8_t> encode_art_rdm(PortAddress port_address, std::span<const std::uint8_t> rdm)
{
    std::vector<std::uint8_t> packet = art_rdm_header(ARTNET_OP_RDM, port_address, 0x00, true);
    // An empty span has no start code to skip, and begin() + 1 would run past its end.
    if (!rdm.empty())
        packet.insert(packet.end(), rdm.begin() + 1, rdm.end()); // without the start code
    return packet;
}

std::optional<ArtTodData> parse_art_tod_data(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < TOD_DATA_HEADER || !has_artnet_header(datagram, ARTNET_OP_TOD_DATA))
        return std::nullopt;
    ArtTodData data;
    data.port_address = port_address_at(datagram);
    data.command_response = datagram[22];
    data.uid_total = int(get_be16(datagram, 24));
    data.block = datagram[26];
    const std::size_t count = datagram[27];
    // The count comes from the packet, so it is held against the real size before any UID is read:
    // 2 UIDs need 40 bytes. Bytes after the last UID are ignored.
    if (datagram.size() < TOD_DATA_HEADER + count * 6)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = TOD_DATA_HEADER + i * 6;
        data.uids.push_back({std::uint16_t(get_be16(datagram, at)), get_be32(datagram, at + 2)});
    }
    return data;
}

std::vector<std::uint8_t> encode_art_tod_data(PortAddress port_address, int uid_total, int block, std::span<const RdmUid> uids)
{
    std::vector<std::uint8_t> packet = art_rdm_header(ARTNET_OP_TOD_DATA, port_address, ARTNET_TOD_FULL, true);
    packet.resize(TOD_DATA_HEADER + uids.size() * 6, 0);
    packet[13] = 1; // the node's port
    put_be16(packet, 24, unsigned(uid_total));
    packet[26] = std::uint8_t(block);
    packet[27] = std::uint8_t(uids.size());
    for (std::size_t i = 0; i < uids.size(); ++i) {
        put_be16(packet, TOD_DATA_HEADER + i * 6, uids[i].manufacturer);
        put_be32(packet, TOD_DATA_HEADER + i * 6 + 2, uids[i].device);
    }
    return packet;
}

std::optional<ArtRdmIn> parse_art_rdm(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < HEADER || !has_artnet_header(datagram, ARTNET_OP_RDM))
        return std::nullopt;
    // With the start code first, the bytes have the layout decode_rdm_response expects.
    ArtRdmIn in{port_address_at(datagram), {RDM_START_CODE}};
    in.rdm.insert(in.rdm.end(), datagram.begin() + HEADER, datagram.end());
    return in;
}
