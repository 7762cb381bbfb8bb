#include "ChannelPatch.h"

#include <algorithm>

#include "Palette.h"

namespace {

// Colours for fixtures side by side, none of them the overlap's red or the levels' green.
constexpr const char* FIXTURE_COLOURS[] = {"#4fb3ff", "#ffc857", "#c77dff", "#ff8fab", "#7bdff2", "#f9f871"};

} // namespace

QColor patch_colour(std::uint8_t owner)
{
    if (owner == ChannelPatch::OVERLAP)
        return color(ACCENT_RED);
    return color(FIXTURE_COLOURS[(owner - 1) % std::size(FIXTURE_COLOURS)]);
}

ChannelPatch channel_patch(const RdmPatch& patch, const std::map<int, QString>& slot_labels)
{
    ChannelPatch drawn;
    for (const RdmPatchEntry& entry : patch.placed) {
        // A fixture keeps its colour wherever its address moves: the colour goes by who it is.
        const auto colour = std::uint8_t(1 + (entry.uid.value() * 7 + entry.sub_device) % std::size(FIXTURE_COLOURS));
        drawn.names.push_back({entry.first - 1, entry.last - 1, entry.name, colour});
        drawn.starts[std::size_t(entry.first - 1)] = true;
        for (int channel = entry.first - 1; channel < entry.last; ++channel) {
            std::uint8_t& owner = drawn.owner[std::size_t(channel)];
            owner = owner == ChannelPatch::FREE ? colour : ChannelPatch::OVERLAP;
        }
    }
    // Fixtures that start on the same channel share one name: the first, and how many more.
    std::vector<ChannelPatch::Name> names;
    int more = 0;
    const auto close_name = [&] {
        if (more > 0)
            names.back().text += QStringLiteral(" + %1").arg(more);
        more = 0;
    };
    for (const ChannelPatch::Name& name : drawn.names) {
        if (!names.empty() && names.back().channel == name.channel) {
            names.back().last = std::max(names.back().last, name.last);
            ++more;
            continue;
        }
        close_name();
        names.push_back(name);
    }
    close_name();
    if (!slot_labels.empty()) {
        std::erase_if(names, [&](const ChannelPatch::Name& name) { return slot_labels.count(name.channel + 1) > 0; });
        for (const auto& [channel, label] : slot_labels) {
            const std::uint8_t owner = drawn.owner[std::size_t(channel - 1)];
            names.push_back({channel - 1, channel - 1, label, owner == ChannelPatch::FREE ? std::uint8_t(1) : owner});
        }
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.channel < b.channel; });
    }
    drawn.names = std::move(names);
    return drawn;
}
