/*
 * Builds an sACN driver from a target, a set of universes and a priority, hands it to the channel
 * control, opens it and reports the outcome. The values come from the typed readers where they are
 * set, else from `settings`, and an apply writes back to `settings` what it used. Stepping the
 * universe box moves the live driver instead of making a new one, then brings `settings`, the
 * console line and the sent frame into step.
 */
#include "SacnOutput.h"

#include "config/SacnTargets.h"
#include "config/UniverseText.h"
#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "platform/SourceIdentity.h"

SacnOutput::SacnOutput(ChannelControl& control, const Platform& platform, const OutputReports& reports)
    : control_(control), platform_(platform), reports_(reports)
{
}

SacnOutput::Typed SacnOutput::reading(std::function<QString()> target, std::function<QString()> universe) const
{
    // The readers hold the platform by reference, so it must outlive them; the interfaces are
    // asked for at each call.
    return {[target = std::move(target), &platform = platform_] { return read_sacn_target(target(), platform.interfaces.get()); },
            [universe = std::move(universe)] { return read_sacn_universes(universe()); }};
}

SacnChoice SacnOutput::choice() const
{
    // A typed universe wins, then a non-empty set, then the single universe: with `set` empty and
    // `universe` 5, both the set and its first come out as 5.
    const UniverseSet set = typed.universe ? typed.universe() : settings.set.empty() ? UniverseSet(settings.universe) : settings.set;
    return {typed.target ? typed.target() : settings.destination, set.first(), settings.priority, set};
}

void SacnOutput::apply()
{
    // A target or universe that does not read is reported before the driver or `settings` is
    // touched.
    apply_read(reports_, [this] { return choice(); }, [this](const auto& chosen) { apply(chosen); });
}

void SacnOutput::apply(const SacnChoice& chosen)
{
    SacnSource source{platform_.source_cid ? platform_.source_cid() : std::array<std::uint8_t, 16>{}, QString::fromLatin1(SOURCE_PROGRAM)};
    try {
        if (platform_.host_info)
            source.name += QStringLiteral(" (%1)").arg(platform_.host_info->host_name());
    } catch (const DMXError&) {
        // A host without a name: the program's name alone.
    }
    auto driver = std::make_unique<SacnDriver>(platform_.open_datagram_socket, source, chosen.destination, chosen.universe,
                                               chosen.priority, platform_.clock);
    // Taken before the pointer is moved into the control, which leaves the driver itself where it
    // is.
    SacnDriver& sacn = *driver;
    if (chosen.set.size() > 1)
        sacn.set_universes(chosen.set);
    control_.set_driver(std::move(driver));
    // Kept before opening, so a choice that fails to open still counts as the last one applied.
    settings = chosen;
    const QString where = chosen.destination.unicast ? dotted_ipv4(*chosen.destination.unicast) : QString();
    try {
        sacn.open();
    } catch (const std::exception&) {
        reports_(OutputOutcome::caught(where));
        return;
    }
    reports_(OutputOutcome::enabled(enabled_line(chosen), where));
    if (chosen.set.size() >= LARGE_UNIVERSE_SET) {
        // The receiver if there is one, else the card the multicast leaves through; with neither,
        // no address is given.
        const std::optional<std::uint32_t> toward = chosen.destination.unicast ? chosen.destination.unicast : chosen.destination.via;
        const UniverseSetLoad load =
            universe_set_load(chosen.set.size(), SACN_PACKET_SIZE, slowest_card_toward(platform_.interfaces.get(), toward));
        reports_.log(load.text, false); // advice before the frames go, not a failure
    }
}

QString SacnOutput::enabled_line(const SacnChoice& chosen)
{
    const SacnDestination& to = chosen.destination;
    const bool many = chosen.set.size() > 1;
    // A set's groups are one per universe: "multicast" says where without naming each.
    QString where = to.unicast ? dotted_ipv4(*to.unicast) : many ? QString() : dotted_ipv4(sacn_multicast_group(chosen.universe));
    if (!to.unicast) {
        where = many ? QStringLiteral("multicast") : QStringLiteral("multicast ") + where;
        if (to.via)
            where += QStringLiteral(" via ") + dotted_ipv4(*to.via);
    }
    QString universe = many ? QStringLiteral("Universes %1").arg(chosen.set.text()) : QStringLiteral("Universe %1").arg(chosen.universe);
    if (chosen.priority != SACN_DEFAULT_PRIORITY)
        universe += QStringLiteral(", Priority %1").arg(chosen.priority);
    return QStringLiteral("sACN enabled on %1 (%2)").arg(where, universe);
}

void SacnOutput::universe_stepped()
{
    BaseDMXDriver* live = control_.driver();
    if (!live || !live->sending_universe())
        return;
    int number = 0;
    try {
        const UniverseSet set = typed.universe ? typed.universe() : UniverseSet(settings.universe);
        if (!set.single())
            return; // a set is applied with Return, never stepped
        number = set.first();
    } catch (const DMXError&) {
        return; // a step always leaves a number in the box
    }
    // Already there: no second line and no extra frame.
    if (number == *live->sending_universe())
        return;
    live->move_to_universe(number);
    settings.universe = number;
    // choice() prefers a non-empty set to `universe`, so a set left from before would bring the
    // old universe back.
    settings.set = UniverseSet(number);
    reports_.log(enabled_line(settings), false);
    control_.send_current_frame();
}

QStringList SacnOutput::targets() const { return sacn_target_list(platform_.interfaces.get()); }

std::optional<std::uint32_t> SacnOutput::card_named() const
{
    try {
        return (typed.target ? typed.target() : settings.destination).via;
    } catch (const DMXError&) {
        return settings.destination.via; // a target that does not read: as last applied
    }
}
