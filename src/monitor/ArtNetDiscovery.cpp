/*
 * Keeps a list of the Art-Net nodes that answer polls, sorted by address with one entry per
 * sender. start opens the listener and sends the first polls; the timer then calls poll, which
 * drops silent nodes, reads the cards afresh and polls again. What arrives goes through receive,
 * which answers other controllers' polls, updates the list from replies and hands the rest to
 * on_other_datagram. The functions at the end turn a node into text for display.
 */
#include "ArtNetDiscovery.h"

#include <QStringList>
#include <algorithm>
#include <bit>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "protocol/ArtNetPacket.h"

ArtNetDiscovery::ArtNetDiscovery(const Platform& platform)
    : platform_(platform), timer_(platform.clock->timer([this] { poll(); }))
{
}

ArtNetDiscovery::~ArtNetDiscovery()
{
    // Whoever listens may be going too: going quietly.
    on_node_found = nullptr;
    on_nodes_changed = nullptr;
    stop();
}

void ArtNetDiscovery::read_cards()
{
    // Every card: those Art-Net reaches nodes through. One card named: that one, the loopback too
    // (where a visualiser or OLA on this machine answers).
    cards_.clear();
    if (!via_)
        cards_ = usable_cards(platform_.interfaces.get());
    else if (const std::optional<Ipv4Interface> card = own_card(platform_.interfaces.get(), *via_); card && card->up)
        cards_.push_back(*card);
    // On a later poll the listener follows cards that came or went. During start there is no
    // listener yet, so start calls hear_cards itself once it has one.
    if (listener_)
        hear_cards();
}

void ArtNetDiscovery::hear_cards()
{
    std::vector<std::uint32_t> broadcasts;
    for (const Ipv4Interface& card : cards_)
        if (std::popcount(card.netmask) < 31) // a /31 or /32 has no broadcast address of its own
            broadcasts.push_back(directed_broadcast(card));
    listener_->hear_broadcasts(broadcasts);
}

void ArtNetDiscovery::start(std::optional<std::uint32_t> via)
{
    // Starting again begins from an empty list, and on_nodes_changed is told if there were nodes
    // in it.
    stop();
    via_ = via;
    read_cards();
    if (via_ && cards_.empty())
        card_up_at(platform_.interfaces.get(), *via_); // says why there is none
    if (!platform_.open_datagram_listener)
        throw DMXError("Art-Net discovery is not available here");
    listener_ = platform_.open_datagram_listener(ARTNET_PORT);
    // Set before the polls go out, so that the first replies find their receiver.
    listener_->on_datagram = [this](std::uint32_t sender, std::span<const std::uint8_t> datagram) { receive(sender, datagram); };
    hear_cards();
    timer_->start_repeating(ARTPOLL_INTERVAL);
    send_polls();
}

void ArtNetDiscovery::stop()
{
    timer_->stop();
    listener_.reset();
    // Noted before the list is cleared: the change is told only if there was one, and the handler
    // then sees the empty list.
    const bool had_nodes = !nodes_.empty();
    nodes_.clear();
    if (had_nodes && on_nodes_changed)
        on_nodes_changed();
}

void ArtNetDiscovery::poll()
{
    const auto now = platform_.clock->now();
    // remove_if keeps the order of the nodes that stay, which the sorted insert in receive relies
    // on.
    const auto silent = std::remove_if(nodes_.begin(), nodes_.end(), [&](const FoundNode& found) { return now - found.seen >= NODE_TIMEOUT; });
    if (silent != nodes_.end()) {
        nodes_.erase(silent, nodes_.end());
        if (on_nodes_changed)
            on_nodes_changed();
    }
    if (!listener_)
        return;
    read_cards();
    send_polls();
}

void ArtNetDiscovery::send_polls()
{
    const std::vector<std::uint8_t> packet = encode_artpoll();
    for (const Ipv4Interface& card : cards_) {
        // Caught card by card, so that one failing card does not keep the others from being
        // polled.
        try {
            listener_->send_to(directed_broadcast(card), ARTNET_PORT, packet);
        } catch (const DMXError&) {
            // A card that cannot send now is polled again next time.
        }
    }
}

void ArtNetDiscovery::receive(std::uint32_t sender, std::span<const std::uint8_t> datagram)
{
    const std::vector<Ipv4Interface>& local = cards_;
    // This comes before any parsing, so on_other_datagram too gets only what was sent from a
    // network of the cards in use. With one card named, that is its network alone.
    const auto card = std::find_if(local.begin(), local.end(), [&](const Ipv4Interface& c) { return on_network(c, sender); });
    if (card == local.end())
        return; // from no network of this machine
    if (is_artpoll(datagram)) {
        if (listener_) {
            try {
                for (const std::vector<std::uint8_t>& reply : encode_artpollreplies(card->address, announced_))
                    listener_->send_to(sender, ARTNET_PORT, reply);
            } catch (const DMXError&) {
            }
        }
        return;
    }
    std::optional<ArtNode> node = parse_artpollreply(datagram);
    if (!node) {
        if (on_other_datagram)
            on_other_datagram(sender, datagram);
        return;
    }
    // Both conditions are needed: a node of another style running on this machine stays in the
    // list.
    const bool ours = std::any_of(local.begin(), local.end(), [&](const Ipv4Interface& c) { return c.address == sender; });
    if (ours && node->style == ARTNET_STYLE_CONTROLLER)
        return; // the tester's own answer to its own poll
    const auto known = std::find_if(nodes_.begin(), nodes_.end(), [&](const FoundNode& f) { return f.address == sender; });
    if (known != nodes_.end()) {
        // Refreshed even when the reply is unchanged, as poll judges silence by this time.
        known->seen = platform_.clock->now();
        if (known->node == *node)
            return;
        known->node = std::move(*node);
        if (on_nodes_changed)
            on_nodes_changed();
        return;
    }
    // Checked after the known nodes, so a full list still refreshes its entries; a new node gets
    // in once another has timed out.
    if (nodes_.size() >= MAX_NODES)
        return;
    const auto at = std::lower_bound(nodes_.begin(), nodes_.end(), sender, [](const FoundNode& f, std::uint32_t a) { return f.address < a; });
    // The reference points into nodes_, so a handler must not keep it: a later insert or removal
    // can move the entries.
    const FoundNode& added = *nodes_.insert(at, FoundNode{sender, std::move(*node), platform_.clock->now()});
    if (on_node_found)
        on_node_found(added);
    if (on_nodes_changed)
        on_nodes_changed();
}

// Each universe with the Port-Address a node shows for it: "1 at 0:0:0, 2 at 0:0:1" (compact),
// else "1 (Port-Address 0:0:0), 2 (Port-Address 0:0:1)".
QString node_universes_text(const QList<int>& universes, bool compact)
{
    QStringList numbers;
    for (const int universe : universes) {
        const QString parts = PortAddress::nearest(universe).parts_text();
        numbers << (compact ? QStringLiteral("%1 at %2").arg(universe).arg(parts)
                            : QStringLiteral("%1 (Port-Address %2)").arg(universe).arg(parts));
    }
    return numbers.join(QStringLiteral(", "));
}

QString node_entry(const FoundNode& found)
{
    QString entry = dotted_ipv4(found.address) + QStringLiteral(" \u2014 ") + node_name(found.node);
    if (const QList<int> universes = node_output_universes(found.node); !universes.isEmpty())
        entry += QStringLiteral(" (%1)").arg(node_universes_text(universes, true));
    return entry;
}

QString node_description(const FoundNode& found)
{
    QString text = named_address(node_name(found.node), found.address);
    // Two universes read ", Universes 1 (Port-Address 0:0:0), 2 (Port-Address 0:0:1)"; a node with
    // no output universe ends after its name and address.
    if (const QList<int> universes = node_output_universes(found.node); !universes.isEmpty())
        text += QStringLiteral(", Universe%1 %2").arg(universes.size() > 1 ? "s" : "", node_universes_text(universes, false));
    return text;
}
