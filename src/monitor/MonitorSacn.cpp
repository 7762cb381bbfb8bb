// The monitor on sACN: the universe's multicast group and the discovery group through the cards
// asked, and the universes sources announce on the discovery group.

#include "Monitor.h"

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "protocol/SacnDiscovery.h"

// With `via` only that card is asked, otherwise each card that multicast_card() accepts. The
// result is whatever hear_groups() reports for those groups on those cards.
std::size_t Monitor::listen_sacn(const std::vector<std::uint32_t>& groups, std::optional<std::uint32_t> via)
{
    std::vector<std::uint32_t> cards;
    if (via) {
        cards.push_back(card_up_at(platform_.interfaces.get(), *via).address); // a card up can take multicast
    } else if (platform_.interfaces) {
        for (const Ipv4Interface& card : platform_.interfaces->ipv4_interfaces())
            if (multicast_card(card))
                cards.push_back(card.address);
    }
    if (!platform_.open_datagram_listener)
        throw DMXError("sACN cannot be listened to here");
    listener_ = platform_.open_datagram_listener(SACN_PORT);
    // The handler is set before the groups are joined, so a datagram that arrives straight after
    // joining already has somewhere to go. It captures this Monitor, so the listener must not
    // outlive it.
    listener_->on_datagram = [this](std::uint32_t sender, std::span<const std::uint8_t> datagram) { receive(sender, datagram); };
    try {
        return listener_->hear_groups(groups, cards);
    } catch (...) {
        // A failed join leaves no half-set-up listener behind; the caller gets the original
        // exception.
        listener_.reset();
        throw;
    }
}

void Monitor::start_discovery(std::optional<std::uint32_t> via)
{
    // What ran before is stopped first, since the fields below are overwritten. Ticking starts
    // last, so it does not start when listen_sacn() throws.
    stop();
    protocol_ = MonitorProtocol::Sacn;
    universe_ = SACN_DISCOVERY_UNIVERSE;
    monitored_ = UniverseSet(SACN_DISCOVERY_UNIVERSE);
    frames_ = 0;
    listen_sacn({sacn_multicast_group(SACN_DISCOVERY_UNIVERSE)}, via);
    start_ticking();
}

void Monitor::take_discovery(std::uint32_t sender, std::span<const std::uint8_t> datagram)
{
    const std::optional<SacnDiscoveryPage> page = parse_sacn_discovery(datagram);
    if (!page)
        return;
    auto found = announcers_.find(page->cid);
    if (found == announcers_.end()) {
        // The cap holds for new CIDs only: an announcer already known is still updated when the
        // map is full.
        if (announcers_.size() >= MAX_ANNOUNCERS)
            return;
        found = announcers_.emplace(page->cid, Announcer{}).first;
    }
    Announcer& announcer = found->second;
    // Copied before page 0 clears the list, so a one-page list announced again unchanged does not
    // call universes_changed.
    const std::vector<int> before = announcer.universes;
    announcer.name = page->source_name;
    announcer.address = sender;
    announcer.seen = platform_.clock->now();
    // A list that runs over several pages starts again with page 0.
    if (page->page == 0)
        announcer.universes.clear();
    announcer.universes.insert(announcer.universes.end(), page->universes.begin(), page->universes.end());
    if (announcer.universes != before && universes_changed)
        universes_changed();
}
