// The monitor on Art-Net: the universes heard in ArtDmx and who sent them, and the sources named
// by the nodes that node discovery found.

#include "Monitor.h"

#include "ArtNetDiscovery.h"

void Monitor::note_artdmx(int universe, std::uint32_t sender)
{
    auto& senders = artdmx_heard_[universe];
    const auto known = senders.find(sender);
    if (known != senders.end()) {
        known->second = platform_.clock->now();
        return;
    }
    if (artdmx_senders_ >= MAX_ANNOUNCERS) { // a flood of made-up universes costs nothing
        if (senders.empty())
            artdmx_heard_.erase(universe);
        return;
    }
    senders.emplace(sender, platform_.clock->now());
    ++artdmx_senders_;
    if (universes_changed)
        universes_changed();
}

void Monitor::name_nodes()
{
    if (!discovery_ || artnet_.empty())
        return;
    for (const FoundNode& found : discovery_->nodes())
        for (auto& [universe, merge] : artnet_)
            merge.name_source(found.address, node_name(found.node));
    if (universes_changed)
        universes_changed();
    if (sources_changed)
        sources_changed();
}
