/*
 * Owns a single ArtNetDiscovery and turns its node list into target entries, per-universe routes
 * and the universe behind an entry. look() creates the discovery on the first wanted call,
 * forwards its callbacks to the log and to `changed`, and keeps the object across later stops, so
 * the wiring is done once. The queries read the discovery's current nodes at each call and come
 * back empty while there is no discovery.
 */
#include "ArtNetNodes.h"

#include <algorithm>

#include "core/DMXError.h"
#include "ArtNetDiscovery.h"

ArtNetNodes::ArtNetNodes(const Platform& platform, LogSink log) : platform_(platform), log_(std::move(log)) {}

ArtNetNodes::~ArtNetNodes() { stop_quietly(); }

void ArtNetNodes::stop_quietly()
{
    // Cleared first, so no call can reach the owner while the discovery is torn down.
    changed = nullptr;
    discovery_.reset(); // its destructor tells nobody
}

void ArtNetNodes::look(bool wanted)
{
    if (!wanted || !platform_.open_datagram_listener) {
        if (discovery_)
            discovery_->stop();
        return;
    }
    if (!discovery_) {
        discovery_ = std::make_unique<ArtNetDiscovery>(platform_);
        discovery_->on_node_found = [this](const FoundNode& found) { log_("Art-Net node found: " + node_description(found), false); };
        discovery_->on_nodes_changed = [this] {
            if (changed)
                changed();
        };
    }
    if (discovery_->running())
        return;
    try {
        discovery_->start();
    } catch (const DMXError&) {
        // The discovery stays but is not running, so the next look(true) tries the port again.
        return; // another program holds Art-Net's port alone: frames still go out
    }
    if (discovery_->port_shared() && !said_port_shared_) {
        said_port_shared_ = true;
        log_(QString::fromLatin1(ARTNET_PORT_SHARED), true); // a warning, in the warnings' colour
    }
}

QStringList ArtNetNodes::entries() const
{
    QStringList list;
    if (discovery_)
        for (const FoundNode& found : discovery_->nodes())
            list << node_entry(found);
    return list;
}

NodeRoutes ArtNetNodes::output_routes() const
{
    NodeRoutes routes;
    if (discovery_)
        for (const FoundNode& found : discovery_->nodes())
            for (const int universe : node_output_universes(found.node)) {
                // A node with two outputs on universe 1 would appear twice under it; the search
                // keeps each address once per universe.
                std::vector<std::uint32_t>& to = routes[universe];
                if (std::find(to.begin(), to.end(), found.address) == to.end())
                    to.push_back(found.address);
            }
    return routes;
}

std::optional<int> ArtNetNodes::single_universe(const QString& entry) const
{
    if (discovery_)
        for (const FoundNode& found : discovery_->nodes())
            if (node_entry(found) == entry.trimmed()) {
                // The first node whose text matches decides: outputs on universes 1 and 2 give no
                // value, as does an entry whose node has since changed its text.
                const QList<int> universes = node_output_universes(found.node);
                return universes.size() == 1 ? std::optional(universes.first()) : std::nullopt;
            }
    return std::nullopt;
}
