#pragma once
// The universe-ID test pattern: a frame that says which universe it was sent to, so that a monitor
// hearing it on another universe knows the patch crossed. Slots 1-2 hold the universe (high byte
// first), slots 3-4 their complement, slots 5-6 the marks 0x5A 0xA5, and every later slot a level
// derived from the universe and the slot; any frame alone is identified and checked whole.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/Dmx.h"

// The pattern's 512 levels for `universe` (0 to 65535).
std::array<std::uint8_t, CHANNELS> universe_id_levels(int universe);

struct UniverseId {
    int universe = 0;
    bool intact = true; // every slot as the pattern has it; false: the head names it, the rest differs
    friend bool operator==(const UniverseId&, const UniverseId&) = default;
};
// The universe a frame's levels name; nothing for a frame that is no ID frame (a console's look).
// Fewer than 512 slots are checked as far as they go.
std::optional<UniverseId> read_universe_id(std::span<const std::uint8_t> levels);

// What a monitored set's identities say, a line each: "Universe 4 carries the frames of universe 3"
// (a crossed patch), "Universe 7: nothing arrives", "Universe 9: frames that are not the ID pattern",
// "Universe 6: the ID of universe 6 with levels changed on the way", then "Universes 1-3, 5-8: each
// carries its own". `heard` holds, for each universe that frames arrived on, the identity of its
// last frame (none: not the pattern).
QStringList universe_identity_lines(const std::vector<int>& monitored, const std::map<int, std::optional<UniverseId>>& heard);
