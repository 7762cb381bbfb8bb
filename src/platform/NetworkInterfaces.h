#pragma once
// This machine's network interfaces that hold an IPv4 address: the table an operator picks a
// network card from, and where broadcasts go.

#include <QString>
#include <cstdint>
#include <vector>

struct Ipv4Interface {
    QString name;          // the system's name for it ("eth0", "Ethernet 2")
    std::uint32_t address; // host byte order
    std::uint32_t netmask;
    bool loopback = false;
    bool up = true;
    int index = 0;         // the system's interface index; 0 where unknown
};

// The network's directed broadcast: 2.255.255.255 for 2.1.4.7/8.
inline std::uint32_t directed_broadcast(const Ipv4Interface& card) { return card.address | ~card.netmask; }
// Whether `address` lies on the card's network.
inline bool on_network(const Ipv4Interface& card, std::uint32_t address)
{
    return (address & card.netmask) == (card.address & card.netmask);
}

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Every IPv4 address of every interface, up or not, in the system's order. Never fails: a
    // table that cannot be read is empty.
    virtual std::vector<Ipv4Interface> ipv4_interfaces() = 0;
};
