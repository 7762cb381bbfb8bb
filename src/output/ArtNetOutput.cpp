#include "ArtNetOutput.h"

#include "protocol/ArtNetPacket.h"

#include "config/ArtNetTargets.h"
#include "config/UniverseText.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "drivers/ArtNetDriver.h"

ArtNetOutput::ArtNetOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports)
    : control_(control), platform_(platform), reports_(reports)
{
}

ArtNetOutput::Typed ArtNetOutput::reading(std::function<QString()> target, std::function<QString()> universe)
{
    return {[target = std::move(target)] { return artnet_target_address(target()); },
            [universe = std::move(universe)] { return read_artnet_universes(universe()); }};
}

ArtNetChoice ArtNetOutput::choice() const
{
    const UniverseSet set = typed.universe ? typed.universe() : settings.set.empty() ? UniverseSet(settings.universe) : settings.set;
    return {typed.target ? typed.target() : settings.target, set.first(), set};
}

void ArtNetOutput::apply()
{
    apply_read(reports_, [this] { return choice(); }, [this](const auto& chosen) { apply(chosen); }, settings.target);
}

void ArtNetOutput::apply(const ArtNetChoice& chosen)
{
    settings = chosen;
    auto driver = std::make_unique<ArtNetDriver>(platform_.open_datagram_socket, platform_.resolver, chosen.target, chosen.universe, platform_.clock);
    driver->send_broadcasts_through(platform_.interfaces);
    ArtNetDriver& artnet = *driver;
    control_.set_driver(std::move(driver));
    if (chosen.set.size() > 1)
        artnet.set_universes(chosen.set);
    const NodeRoutes routes = known_nodes ? known_nodes() : NodeRoutes{};
    artnet.send_to_nodes(routes);
    const QString universes = chosen.set.size() > 1 ? QStringLiteral("Universes %1").arg(chosen.set.text())
                                                    : QStringLiteral("Universe %1").arg(chosen.universe);
    const OutputOutcome enabled = OutputOutcome::enabled(QStringLiteral("Art-Net enabled on %1 (%2)").arg(chosen.target, universes), chosen.target);
    try {
        artnet.open(); // a datagram output sends on this thread: it is ours to open here
    } catch (const std::exception&) {
        reports_(OutputOutcome::caught(chosen.target));
        return;
    }
    if (!artnet.target_pending()) {
        reports_(enabled);
        say_set_load(chosen, routes);
        return;
    }
    // A host name: the line comes when the resolver answers; the window goes on meanwhile.
    artnet.when_target_answers([reports = reports_, enabled](const QString& error) {
        reports(error.isEmpty() ? enabled : OutputOutcome::failed(error, enabled.where));
    });
}

void ArtNetOutput::say_set_load(const ArtNetChoice& chosen, const NodeRoutes& routes) const
{
    if (chosen.set.size() >= LARGE_UNIVERSE_SET) {
        const UniverseSetLoad load = universe_set_load(chosen.set.size(), ARTDMX_HEADER_SIZE + CHANNELS,
                                                       slowest_card_toward(platform_.interfaces.get(), parse_dotted_ipv4(chosen.target)));
        reports_.log(load.text, false); // advice before the frames go, not a failure
    }
    // Art-Net 4 has a controller send to its nodes, not broadcast, past 40 universes.
    const std::optional<std::uint32_t> to = parse_dotted_ipv4(chosen.target);
    const bool broadcast = to && broadcast_address(usable_cards(platform_.interfaces.get()), *to);
    // Those of a node found go to the node.
    long long by_broadcast = 0;
    for (const int universe : chosen.set.universes())
        by_broadcast += routes.count(universe) ? 0 : 1;
    if (broadcast && chosen.set.size() > 1 && by_broadcast > ARTNET_BROADCAST_UNIVERSES)
        reports_.log(QStringLiteral("%1 universes go out by broadcast: Art-Net 4 asks for more than %2 to go to each node's "
                                    "address (give a node as the target)")
                         .arg(by_broadcast)
                         .arg(ARTNET_BROADCAST_UNIVERSES),
                     false); // advice, not a failure: the frames go out
}

void ArtNetOutput::universe_stepped()
{
    BaseDMXDriver* live = control_.driver();
    if (!live || !live->sending_universe())
        return;
    try {
        const ArtNetChoice chosen = choice();
        if (!chosen.set.single())
            return; // a set is applied with Return, never stepped
        settings.universe = chosen.universe;
        settings.set = chosen.set;
    } catch (const DMXError&) {
        return; // a step always leaves a universe of the range in the box; nothing to change otherwise
    }
    live->move_to_universe(settings.universe);
}

std::optional<std::uint32_t> ArtNetOutput::card_named() const
{
    const QString address = typed.target ? typed.target() : settings.target;
    std::optional<std::uint32_t> card;
    for (const Ipv4Interface& usable : usable_cards(platform_.interfaces.get()))
        if (dotted_ipv4(usable.address) == address || dotted_ipv4(directed_broadcast(usable)) == address)
            card = usable.address;
    return card;
}
