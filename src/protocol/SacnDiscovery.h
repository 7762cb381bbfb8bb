#pragma once
// sACN (ANSI E1.31-2016) universe discovery, both ways: the pages a source announces its universes
// with, and the reader a monitor lists sources by. Pages come from anyone on the network and are
// checked layer by layer before a field is read.

#include <QString>
#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "SacnPacket.h"

// The universe and multicast group of universe discovery, and how often a source announces.
inline constexpr int SACN_DISCOVERY_UNIVERSE = 64214;
inline constexpr std::chrono::seconds SACN_DISCOVERY_INTERVAL{10};
// Universes per discovery page.
inline constexpr int SACN_UNIVERSES_PER_PAGE = 512;

// One page of a source's universe list.
struct SacnDiscoveryPage {
    SacnCid cid{};
    QString source_name;
    int page = 0;
    int last_page = 0;
    std::vector<int> universes;
};

// The pages that announce `universes` for `source`, 512 universes a page, in ascending order, each
// once.
std::vector<std::vector<std::uint8_t>> encode_sacn_discovery(const SacnSource& source, std::vector<int> universes);
// The discovery page `datagram` holds; nothing for anything else.
std::optional<SacnDiscoveryPage> parse_sacn_discovery(std::span<const std::uint8_t> datagram);
