#pragma once
// The frames of a loop test: each names itself and carries a check over all its slots, so that a
// frame read back on another path is matched to the one sent and any slot that changed on the way
// is seen. Over a run of 256 frames every slot has every bit both ways (all but the two check slots
// take every value): a line that holds one bit high or low shows.
//
//   slot 1        the frame number's low byte
//   slots 2 to 4  its higher bytes, each scrambled by the low byte (so that they too change)
//   slots 5, 6    CRC-16/CCITT over every other slot
//   slots 7-512   the pattern: (number + 7 × slot) mod 256
//
// Reading one back also tells what the path did to the whole frame: moved it along the channels,
// cut it short, or merged another source into it (every slot at least what was sent, highest
// takes precedence).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/Dmx.h"

using LoopLevels = std::array<std::uint8_t, CHANNELS>;

// The frame numbered `number`.
LoopLevels encode_loop_frame(std::uint32_t number);

struct LoopFrameRead {
    enum class Kind {
        Intact,    // `number` came back as sent
        Corrupted, // `number` came back with `changed` slots (from 1) not as sent
        Shifted,   // a test frame, intact, but moved `shift` channels along (positive: to higher channels)
        Cut,       // a test frame whose slots end early: `slot_count` of them
        Merged,    // `number`, every slot at least what was sent: another source merged in
        Foreign,   // no test frame at all
    };
    Kind kind = Kind::Foreign;
    std::uint32_t number = 0;
    std::vector<int> changed; // the first slots that differ, from 1 (at most LOOP_CHANGED_SHOWN)
    int shift = 0; // positive: moved to higher channels
    int slot_count = CHANNELS;
};
inline constexpr std::size_t LOOP_CHANGED_SHOWN = 8;

// Reads `levels` (as many slots as came, up to 512) as a test frame. `awaited`: the numbers sent and
// not yet back; a frame whose number no longer reads (its first slots changed) is compared with
// them to say which slots changed.
LoopFrameRead read_loop_frame(std::span<const std::uint8_t> levels, std::span<const std::uint32_t> awaited = {});
