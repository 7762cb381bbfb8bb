#include "SacnPacket.h"

#include <QByteArray>
#include <algorithm>

#include "ByteFields.h"
#include "core/Dmx.h"

namespace {

constexpr int ROOT_LAYER_AT = 16;     // flags and length of the root layer
constexpr int FRAMING_LAYER_AT = 38;  // of the framing layer
constexpr int DMP_LAYER_AT = 115;     // of the DMP layer
constexpr int SOURCE_NAME_AT = SACN_SOURCE_NAME_AT;
constexpr int SOURCE_NAME_SIZE = SACN_SOURCE_NAME_SIZE;
constexpr int PRIORITY_AT = 108;
constexpr int SEQUENCE_AT = 111;
constexpr int OPTIONS_AT = 112;
constexpr int UNIVERSE_AT = 113;
constexpr int LEVELS_AT = 126;

void put16(SacnPacket::Bytes& bytes, int at, unsigned value) { put_be16(bytes, std::size_t(at), value); }

void put32(SacnPacket::Bytes& bytes, int at, unsigned value) { put_be32(bytes, std::size_t(at), value); }

// A layer's flags (0x7) and its length, from where it starts to the end of the packet.
void put_layer_length(SacnPacket::Bytes& bytes, int at) { put16(bytes, at, 0x7000u | unsigned(SACN_PACKET_SIZE - at)); }

// At most `limit` bytes of UTF-8, never half a character.
QByteArray utf8_cut(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end; // bytes[end] continues a character that starts before the cut
    return bytes.left(end);
}

} // namespace

void put_sacn_root_layer(std::span<std::uint8_t> packet, std::uint32_t vector, const std::array<std::uint8_t, 16>& cid)
{
    put_be16(packet, 0, 0x0010); // preamble size
    put_be16(packet, 2, 0x0000); // post-amble size
    std::copy(std::begin(SACN_ACN_ID), std::end(SACN_ACN_ID), packet.begin() + 4);
    put_be16(packet, ROOT_LAYER_AT, 0x7000u | unsigned(packet.size() - ROOT_LAYER_AT));
    put_be32(packet, 18, vector);
    std::copy(cid.begin(), cid.end(), packet.begin() + 22);
}

void put_sacn_source_name(std::span<std::uint8_t> packet, const QString& name)
{
    const QByteArray bytes = utf8_cut(name, SOURCE_NAME_SIZE - 1);
    std::fill_n(packet.begin() + SOURCE_NAME_AT, SOURCE_NAME_SIZE, 0);
    std::copy(bytes.begin(), bytes.end(), packet.begin() + SOURCE_NAME_AT);
}

std::uint32_t sacn_multicast_group(int universe)
{
    return (239u << 24) | (255u << 16) | (static_cast<std::uint32_t>(universe) & 0xFFFF);
}

SacnPacket::SacnPacket(const SacnSource& source, int priority)
{
    put_sacn_root_layer(bytes_, SACN_VECTOR_ROOT_DATA, source.cid);
    // Framing layer
    put_layer_length(bytes_, FRAMING_LAYER_AT);
    put32(bytes_, 40, 0x00000002); // VECTOR_E131_DATA_PACKET
    put_sacn_source_name(bytes_, source.name);
    bytes_[PRIORITY_AT] = static_cast<std::uint8_t>(std::clamp(priority, 0, SACN_MAX_PRIORITY));
    put16(bytes_, 109, 0); // synchronization address: none
    // DMP layer
    put_layer_length(bytes_, DMP_LAYER_AT);
    bytes_[117] = 0x02;    // VECTOR_DMP_SET_PROPERTY
    bytes_[118] = 0xA1;    // address and data type
    put16(bytes_, 119, 0); // first property address
    put16(bytes_, 121, 1); // address increment
    put16(bytes_, 123, CHANNELS + 1);
    bytes_[125] = 0;       // DMX start code
}

const SacnPacket::Bytes& SacnPacket::encode(int universe, std::uint8_t sequence, std::uint8_t options,
                                            std::span<const std::uint8_t> levels)
{
    bytes_[SEQUENCE_AT] = sequence;
    bytes_[OPTIONS_AT] = options;
    put16(bytes_, UNIVERSE_AT, static_cast<unsigned>(universe));
    const std::size_t count = std::min<std::size_t>(levels.size(), CHANNELS);
    std::copy_n(levels.begin(), count, bytes_.begin() + LEVELS_AT);
    std::fill(bytes_.begin() + LEVELS_AT + std::ptrdiff_t(count), bytes_.end(), 0);
    return bytes_;
}
