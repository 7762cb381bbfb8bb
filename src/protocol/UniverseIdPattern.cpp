/*
 * Builds a frame that names its universe, recognises such frames on arrival, and words the result
 * for a monitored set. The six head slots decide whether a frame is an ID frame and for which
 * universe; the slots after them only decide whether it is intact. Writer and reader share
 * derived(), so a change to its formula makes frames from a sender with the old one read as
 * damaged.
 */
#include "UniverseIdPattern.h"

#include <algorithm>

#include "core/UniverseSet.h"

namespace {

constexpr std::uint8_t MARK_A = 0x5A;
constexpr std::uint8_t MARK_B = 0xA5;
constexpr std::size_t HEAD = 6;

// `slot` counts from 0. Universe 1 at slot 6 gives 37 + 66 = 103. The added high byte keeps
// universes 256 apart from sharing these levels: universe 257 gives 104 there.
std::uint8_t derived(int universe, std::size_t slot)
{
    // A walk that differs from one universe to the next and along the frame.
    return std::uint8_t((unsigned(universe) * 37u + unsigned(slot) * 11u + (unsigned(universe) >> 8)) & 0xFFu);
}

} // namespace

std::array<std::uint8_t, CHANNELS> universe_id_levels(int universe)
{
    std::array<std::uint8_t, CHANNELS> levels{};
    const auto hi = std::uint8_t((universe >> 8) & 0xFF), lo = std::uint8_t(universe & 0xFF);
    levels[0] = hi;
    levels[1] = lo;
    // Universe 300 opens with 1, 44, 254, 211.
    levels[2] = std::uint8_t(~hi);
    levels[3] = std::uint8_t(~lo);
    levels[4] = MARK_A;
    levels[5] = MARK_B;
    for (std::size_t slot = HEAD; slot < levels.size(); ++slot)
        levels[slot] = derived(universe, slot);
    return levels;
}

std::optional<UniverseId> read_universe_id(std::span<const std::uint8_t> levels)
{
    // The casts matter: ~ works on an int and gives a negative number, which would never equal a
    // slot's level.
    if (levels.size() < HEAD || levels[4] != MARK_A || levels[5] != MARK_B || levels[2] != std::uint8_t(~levels[0]) ||
        levels[3] != std::uint8_t(~levels[1]))
        return std::nullopt;
    UniverseId id{(levels[0] << 8) | levels[1], true};
    // Slots beyond 512 are ignored, and a frame of just the six head slots counts as intact.
    for (std::size_t slot = HEAD; slot < levels.size() && slot < CHANNELS; ++slot)
        if (levels[slot] != derived(id.universe, slot)) {
            // One wrong slot settles it; the universe from the head is kept, so the frame can
            // still be reported by name.
            id.intact = false;
            break;
        }
    return id;
}

QStringList universe_identity_lines(const std::vector<int>& monitored, const std::map<int, std::optional<UniverseId>>& heard)
{
    QStringList lines;
    std::vector<int> own;
    for (const int universe : monitored) {
        // A universe missing from `heard` had no frames at all; one present with an empty identity
        // had frames of another kind.
        const auto found = heard.find(universe);
        if (found == heard.end()) {
            lines << QStringLiteral("Universe %1: nothing arrives").arg(universe);
            continue;
        }
        // The universe is compared before intactness, so a frame that is both crossed and damaged
        // is reported as crossed.
        const std::optional<UniverseId>& id = found->second;
        if (!id)
            lines << QStringLiteral("Universe %1: frames that are not the ID pattern").arg(universe);
        else if (id->universe != universe)
            lines << QStringLiteral("Universe %1 carries the frames of universe %2").arg(universe).arg(id->universe);
        else if (!id->intact)
            lines << QStringLiteral("Universe %1: the ID of universe %1 with levels changed on the way").arg(universe);
        else
            own.push_back(universe);
    }
    // Kept until after the loop so that the good universes share one closing line; an empty
    // monitored set gives no lines.
    if (!own.empty())
        lines << (own.size() == 1 ? QStringLiteral("Universe %1: carries its own").arg(own.front())
                                  : QStringLiteral("Universes %1: each carries its own").arg(UniverseSet::of(own).text(QChar(0x2013))));
    return lines;
}
