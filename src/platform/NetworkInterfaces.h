#pragma once
// This machine's network interfaces that hold an IPv4 address: the table an operator picks a
// network card from, and where broadcasts go.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/DMXError.h"
#include "core/Ipv4.h"

struct Ipv4Interface {
    QString name;          // the system's name for it ("eth0", "Ethernet 2")
    std::uint32_t address; // host byte order
    std::uint32_t netmask;
    bool loopback = false;
    bool up = true;
    int index = 0;         // the system's interface index; 0 where unknown
    std::optional<long long> speed_mbits = {}; // the link's speed, where the table says it (see link_speed)
};

// The network's directed broadcast: 2.255.255.255 for 2.1.4.7/8.
inline std::uint32_t directed_broadcast(const Ipv4Interface& card) { return card.address | ~card.netmask; }
// Whether `address` lies on the card's network.
inline bool on_network(const Ipv4Interface& card, std::uint32_t address)
{
    return (address & card.netmask) == (card.address & card.netmask);
}

// A card that Art-Net goes out of and is heard on: up, and not the loopback (whose 127.255.255.255
// reaches nothing beyond this machine).
inline bool usable_card(const Ipv4Interface& card) { return card.up && !card.loopback; }
// A card that sACN multicast can be sent through: up, the loopback included, where a visualiser on
// this machine listens.
inline bool multicast_card(const Ipv4Interface& card) { return card.up; }

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Every IPv4 address of every interface, up or not, in the system's order. Never fails: a
    // table that cannot be read is empty.
    virtual std::vector<Ipv4Interface> ipv4_interfaces() = 0;
    // The speed of `card`'s link in Mbit/s, where the system says it; nothing otherwise. Asked
    // only when a speed is wanted, so that reading the table costs no more than the table.
    virtual std::optional<long long> link_speed(const Ipv4Interface& card) { return card.speed_mbits; }
};

// The card that holds `address`, up or not: what makes an address one of this machine's, for
// every --via and every "Multicast via" alike. Nothing where no card holds it (or there is no
// table); where a card is down, the caller says so.
inline std::optional<Ipv4Interface> own_card(NetworkInterfaces* interfaces, std::uint32_t address)
{
    if (interfaces)
        for (Ipv4Interface& card : interfaces->ipv4_interfaces())
            if (card.address == address)
                return std::move(card);
    return std::nullopt;
}

// The card that holds `via`, to listen or send through: one of this machine's, and up. Throws
// DMXError "10.9.9.9 is not an address of this machine", "10.0.0.2 is the address of eth1, which
// is down".
inline Ipv4Interface card_up_at(NetworkInterfaces* interfaces, std::uint32_t via)
{
    std::optional<Ipv4Interface> card = own_card(interfaces, via);
    if (!card)
        throw DMXError(QStringLiteral("%1 is not an address of this machine").arg(dotted_ipv4(via)));
    if (!card->up)
        throw DMXError(QStringLiteral("%1 is the address of %2, which is down").arg(dotted_ipv4(via), card->name));
    return std::move(*card);
}

// Whether `address` is a broadcast: the limited one, or the directed broadcast of one of `cards`.
inline bool broadcast_address(const std::vector<Ipv4Interface>& cards, std::uint32_t address)
{
    return address == 0xFFFFFFFF ||
           std::any_of(cards.begin(), cards.end(), [&](const Ipv4Interface& card) { return directed_broadcast(card) == address; });
}

// The usable cards of `interfaces` (none when there is no table), in the system's order.
inline std::vector<Ipv4Interface> usable_cards(NetworkInterfaces* interfaces)
{
    std::vector<Ipv4Interface> cards;
    if (interfaces)
        for (Ipv4Interface& card : interfaces->ipv4_interfaces())
            if (usable_card(card))
                cards.push_back(std::move(card));
    return cards;
}

// The speed of the card frames to `destination` go out of: the slowest of the usable cards on its
// network (a card's own address or broadcast included), else the one usable card where there is
// only one (a multicast group, the limited broadcast, an address beyond the machine's networks).
// Nothing where the card is not known or does not say.
inline std::optional<long long> slowest_card_toward(NetworkInterfaces* interfaces, std::optional<std::uint32_t> destination)
{
    if (destination && (*destination >> 24) == 127)
        return std::nullopt; // this machine's own loopback: no card carries it
    const std::vector<Ipv4Interface> cards = usable_cards(interfaces);
    std::vector<const Ipv4Interface*> toward;
    for (const Ipv4Interface& card : cards)
        if (destination && on_network(card, *destination))
            toward.push_back(&card);
    if (toward.empty() && cards.size() == 1)
        toward.push_back(&cards.front());
    std::optional<long long> slowest;
    for (const Ipv4Interface* card : toward)
        if (const std::optional<long long> speed = interfaces->link_speed(*card); speed && (!slowest || *speed < *slowest))
            slowest = speed;
    return slowest;
}
