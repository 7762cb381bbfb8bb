#pragma once
// The words every part of the tester shares: a universe of 512 channels, each a level from 0 to 255,
// and a frame, the whole set of levels handed to an output at once (entry 0 is channel 1).

#include <cstdint>
#include <span>

inline constexpr int CHANNELS = 512;
inline constexpr int MAX_LEVEL = 255;

using DMXFrame = std::span<const std::uint8_t>;
