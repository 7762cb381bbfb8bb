#pragma once
// The patch as the overview and the fader strip draw it: for each channel, the fixture that takes
// it (a colour of its own, in turn from a few that read on the dark panels) or an overlap (red),
// and each fixture's name at its first channel ("Spot 1 + 2" where three start there).

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/Dmx.h"
#include "rdm/RdmPatch.h"

struct ChannelPatch {
    static constexpr std::uint8_t FREE = 0;
    static constexpr std::uint8_t OVERLAP = 0xFF;
    // FREE, OVERLAP, or the fixture's colour (1 and up) of each channel, channel 1 first.
    std::array<std::uint8_t, CHANNELS> owner{};
    // A fixture starts here: the line between two fixtures side by side shows.
    std::array<bool, CHANNELS> starts{};
    struct Name {
        int channel; // its first, from 0
        int last;    // its last, from 0
        QString text;
        std::uint8_t colour;
    };
    std::vector<Name> names;

    bool empty() const { return names.empty(); }
};

// The patch drawn; where `slot_labels` names a channel ("Spot 3 · Tilt", by channel from 1), its
// fader carries that name, and the fixture's own name gives way to its first slot's.
ChannelPatch channel_patch(const RdmPatch& patch, const std::map<int, QString>& slot_labels = {});
QColor patch_colour(std::uint8_t owner);
