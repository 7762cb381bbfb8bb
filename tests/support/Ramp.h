#pragma once
// 512 levels that differ from channel to channel, so that a level in the wrong place shows.

#include <array>
#include <cstdint>

#include "core/Dmx.h"

inline std::array<std::uint8_t, CHANNELS> ramp()
{
    std::array<std::uint8_t, CHANNELS> levels{};
    for (int i = 0; i < CHANNELS; ++i)
        levels[std::size_t(i)] = static_cast<std::uint8_t>(i * 7 + 3);
    return levels;
}
