#pragma once
// The sACN (ANSI E1.31-2016) data packet: root, framing and DMP layers around one universe of 512
// levels, 638 bytes. The parts that stay the same from packet to packet (the source's identity and
// name, the priority) are written once; each packet fills in its sequence number, options,
// universe and levels.

#include <QString>
#include <array>
#include <cstdint>
#include <span>

inline constexpr std::uint16_t SACN_PORT = 5568;
inline constexpr int SACN_PACKET_SIZE = 638;
inline constexpr int SACN_MIN_UNIVERSE = 1;
inline constexpr int SACN_MAX_UNIVERSE = 63999;
inline constexpr int SACN_MAX_PRIORITY = 200;
inline constexpr int SACN_DEFAULT_PRIORITY = 100;
// Framing-layer options.
inline constexpr std::uint8_t SACN_PREVIEW_DATA = 0x80;
inline constexpr std::uint8_t SACN_STREAM_TERMINATED = 0x40;

// The ACN packet identifier at byte 4 of every sACN packet.
inline constexpr std::uint8_t SACN_ACN_ID[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
// Root-layer vectors: a data packet, and an extended packet (universe discovery among them).
inline constexpr std::uint32_t SACN_VECTOR_ROOT_DATA = 0x00000004;
inline constexpr std::uint32_t SACN_VECTOR_ROOT_EXTENDED = 0x00000008;
// The source name's field in the framing layer of data and discovery packets alike.
inline constexpr int SACN_SOURCE_NAME_AT = 44;
inline constexpr int SACN_SOURCE_NAME_SIZE = 64;

// Who sends: a component identifier that stays the same from run to run, and a name for people.
struct SacnSource {
    std::array<std::uint8_t, 16> cid{};
    QString name;
};

// The universe's multicast group, 239.255.hi.lo (host byte order).
std::uint32_t sacn_multicast_group(int universe);

// The root layer of a packet of `packet.size()` bytes: preamble, identifier, flags and length,
// `vector` and the source's CID.
void put_sacn_root_layer(std::span<std::uint8_t> packet, std::uint32_t vector, const std::array<std::uint8_t, 16>& cid);
// The source name, cut to 63 bytes of UTF-8 on a character's boundary and padded with NUL.
void put_sacn_source_name(std::span<std::uint8_t> packet, const QString& name);

class SacnPacket {
public:
    using Bytes = std::array<std::uint8_t, SACN_PACKET_SIZE>;

    // `priority` 0 to 200. The name is cut to 63 bytes of UTF-8 on a character's boundary.
    SacnPacket(const SacnSource& source, int priority);

    // The whole packet for `levels` (512 of them; fewer leave the rest at 0).
    const Bytes& encode(int universe, std::uint8_t sequence, std::uint8_t options, std::span<const std::uint8_t> levels);

private:
    Bytes bytes_{};
};
