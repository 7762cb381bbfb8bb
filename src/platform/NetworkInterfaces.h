#pragma once
// This machine's network interfaces that are up and hold an IPv4 address: the table an operator
// picks a network card from.

#include <QString>
#include <cstdint>
#include <vector>

struct Ipv4Interface {
    QString name;          // the system's name for it ("eth0", "Ethernet 2")
    std::uint32_t address; // host byte order
    std::uint32_t netmask;
    bool loopback = false;
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Every IPv4 address of every interface that is up, in the system's order. Never fails: a
    // table that cannot be read is empty.
    virtual std::vector<Ipv4Interface> ipv4_interfaces() = 0;
};
