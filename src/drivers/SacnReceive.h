#pragma once
// Reading sACN (ANSI E1.31-2016) as a receiver does: data packets, and the universe discovery pages
// that sources announce their universes with. The packets come from anyone on the network: every
// layer's length and vector is checked before a field is read, and anything that does not add up
// is no packet at all.

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "SacnPacket.h"

// The universe and multicast group of universe discovery, and how often a source announces.
inline constexpr int SACN_DISCOVERY_UNIVERSE = 64214;
inline constexpr std::chrono::seconds SACN_DISCOVERY_INTERVAL{10};
// Universes per discovery page.
inline constexpr int SACN_UNIVERSES_PER_PAGE = 512;

// One data packet.
struct SacnData {
    std::array<std::uint8_t, 16> cid{};
    QString source_name; // control characters left out
    int priority = 0;
    int universe = 0;
    std::uint8_t sequence = 0;
    std::uint8_t options = 0;
    std::uint8_t start_code = 0;
    std::vector<std::uint8_t> levels; // the slots after the start code: 0 to 512 of them
};

// One page of a source's universe list.
struct SacnDiscoveryPage {
    std::array<std::uint8_t, 16> cid{};
    QString source_name;
    int page = 0;
    int last_page = 0;
    std::vector<int> universes;
};

// The data packet `datagram` holds; nothing for anything else.
std::optional<SacnData> parse_sacn_data(std::span<const std::uint8_t> datagram);
// The discovery page `datagram` holds; nothing for anything else.
std::optional<SacnDiscoveryPage> parse_sacn_discovery(std::span<const std::uint8_t> datagram);
// The pages that announce `universes` for `source`, 512 universes a page, in ascending order, each
// once.
std::vector<std::vector<std::uint8_t>> encode_sacn_discovery(const SacnSource& source, std::vector<int> universes);
