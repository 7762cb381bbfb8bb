#pragma once
// The sACN (ANSI E1.31-2016) data packet, both ways: the writer the output uses (root, framing and
// DMP layers around one universe of 512 levels, 638 bytes; the parts that stay the same from packet
// to packet are written once) and the reader the monitor uses. Received packets come from anyone
// on the network: every layer's length and vector is checked before a field is read, and anything
// that does not add up is no packet at all.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "SacnLayout.h"

inline constexpr int SACN_PACKET_SIZE = 638;
inline constexpr int SACN_MIN_UNIVERSE = 1;
inline constexpr int SACN_MAX_UNIVERSE = 63999;
inline constexpr int SACN_MAX_PRIORITY = 200;
inline constexpr int SACN_DEFAULT_PRIORITY = 100;
// Framing-layer options.
inline constexpr std::uint8_t SACN_PREVIEW_DATA = 0x80;
inline constexpr std::uint8_t SACN_STREAM_TERMINATED = 0x40;

// Who sends: a component identifier that stays the same from run to run, and a name for people.
struct SacnSource {
    SacnCid cid{};
    QString name;
};

// The universe's multicast group, 239.255.hi.lo (host byte order).
std::uint32_t sacn_multicast_group(int universe);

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

// One data packet as a receiver reads it.
struct SacnData {
    SacnCid cid{};
    QString source_name; // control characters left out
    int priority = 0;
    int universe = 0;
    std::uint8_t sequence = 0;
    std::uint8_t options = 0;
    std::uint8_t start_code = 0;
    std::vector<std::uint8_t> levels; // the slots after the start code: 0 to 512 of them
};

// The data packet `datagram` holds; nothing for anything else.
std::optional<SacnData> parse_sacn_data(std::span<const std::uint8_t> datagram);
