/*
 * Works out which channels the fixtures of a line occupy and where they collide. Root devices and
 * their sub-devices are flattened into entries of equal standing and split by whether they take
 * slots. Both lists are then sorted, and the placed entries are compared in pairs; that comparison
 * relies on the sort by first channel having run before it.
 */
#include "RdmPatch.h"

#include <algorithm>

#include "core/Dmx.h"

QString channel_span_text(int first, int last)
{
    return first == last ? QString::number(first) : QStringLiteral("%1\u2013%2").arg(first).arg(last);
}

QString RdmPatchEntry::text() const
{
    return takes_slots() ? QStringLiteral("%1 (%2)").arg(name, channel_span_text(first, last)) : name;
}

QString RdmOverlap::text() const
{
    return QStringLiteral("%1 overlaps %2 on %3").arg(a.text(), b.text(), channel_span_text(first, last));
}

RdmPatch rdm_patch(const std::vector<RdmFixture>& fixtures)
{
    RdmPatch patch;
    const auto place = [&patch](const RdmFixture& fixture) {
        RdmPatchEntry entry{fixture.uid, fixture.sub_device, fixture.name()};
        // address() is empty when there is no info, so testing it first is what allows the
        // footprint to be read.
        if (const std::optional<int> address = fixture.address(); address && fixture.info->footprint > 0) {
            entry.first = *address;
            // Both ends are inclusive, hence the minus one: address 510 with a footprint of 5
            // would end at 514 and is cut to 512.
            entry.last = std::min(CHANNELS, *address + int(fixture.info->footprint) - 1);
            patch.placed.push_back(entry);
        } else {
            patch.unplaced.push_back(entry);
        }
    };
    for (const RdmFixture& fixture : fixtures) {
        place(fixture);
        for (const RdmFixture& sub : fixture.sub_devices)
            place(sub);
    }
    std::sort(patch.placed.begin(), patch.placed.end(), [](const RdmPatchEntry& a, const RdmPatchEntry& b) {
        return std::tie(a.first, a.uid, a.sub_device) < std::tie(b.first, b.uid, b.sub_device);
    });
    std::sort(patch.unplaced.begin(), patch.unplaced.end(),
              [](const RdmPatchEntry& a, const RdmPatchEntry& b) { return std::tie(a.uid, a.sub_device) < std::tie(b.uid, b.sub_device); });
    for (std::size_t i = 0; i < patch.placed.size(); ++i)
        for (std::size_t j = i + 1; j < patch.placed.size(); ++j) {
            const RdmPatchEntry& a = patch.placed[i];
            const RdmPatchEntry& b = patch.placed[j];
            // After the sort b starts no earlier than a, so this one test decides: 1–5 and 5–9
            // share channel 5, while 1–5 and 6–9 share nothing.
            if (b.first > a.last)
                continue;
            patch.overlaps.push_back({a, b, b.first, std::min(a.last, b.last)});
        }
    return patch;
}
