#include "SacnPacket.h"

#include <QByteArray>
#include <algorithm>

#include "core/Dmx.h"

namespace {

constexpr int ROOT_LAYER_AT = 16;     // flags and length of the root layer
constexpr int FRAMING_LAYER_AT = 38;  // of the framing layer
constexpr int DMP_LAYER_AT = 115;     // of the DMP layer
constexpr int SOURCE_NAME_AT = 44;
constexpr int SOURCE_NAME_SIZE = 64;
constexpr int PRIORITY_AT = 108;
constexpr int SEQUENCE_AT = 111;
constexpr int OPTIONS_AT = 112;
constexpr int UNIVERSE_AT = 113;
constexpr int LEVELS_AT = 126;

void put16(SacnPacket::Bytes& bytes, int at, unsigned value)
{
    bytes[std::size_t(at)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    bytes[std::size_t(at + 1)] = static_cast<std::uint8_t>(value & 0xFF);
}

void put32(SacnPacket::Bytes& bytes, int at, unsigned value)
{
    put16(bytes, at, value >> 16);
    put16(bytes, at + 2, value & 0xFFFF);
}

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

std::uint32_t sacn_multicast_group(int universe)
{
    return (239u << 24) | (255u << 16) | (static_cast<std::uint32_t>(universe) & 0xFFFF);
}

SacnPacket::SacnPacket(const SacnSource& source, int priority)
{
    // Root layer
    put16(bytes_, 0, 0x0010); // preamble size
    put16(bytes_, 2, 0x0000); // post-amble size
    constexpr char ACN_ID[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
    std::copy(std::begin(ACN_ID), std::end(ACN_ID), bytes_.begin() + 4);
    put_layer_length(bytes_, ROOT_LAYER_AT);
    put32(bytes_, 18, 0x00000004); // VECTOR_ROOT_E131_DATA
    std::copy(source.cid.begin(), source.cid.end(), bytes_.begin() + 22);
    // Framing layer
    put_layer_length(bytes_, FRAMING_LAYER_AT);
    put32(bytes_, 40, 0x00000002); // VECTOR_E131_DATA_PACKET
    const QByteArray name = utf8_cut(source.name, SOURCE_NAME_SIZE - 1); // the rest stays NUL
    std::copy(name.begin(), name.end(), bytes_.begin() + SOURCE_NAME_AT);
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
