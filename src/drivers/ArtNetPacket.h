#pragma once
// The Art-Net ArtDmx (OpDmx) datagram, built from levels alone.

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint16_t ARTNET_PORT = 6454;
inline constexpr int ARTDMX_HEADER_SIZE = 18;

// `universe` counts from 1 as the operator sees it; universe 1 is Port-Address 0, and anything
// below 1 also gives 0. The levels follow the 18-byte header, channel 1 first.
std::vector<std::uint8_t> encode_artdmx(int universe, std::span<const std::uint8_t> levels);
