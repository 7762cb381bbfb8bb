#pragma once
// A UDP port listened on (Art-Net's 6454) as a good neighbour: other programs on the machine that
// listen on the same port keep everything that is theirs.
//
// The system hands a datagram sent to one of the machine's own addresses to one listener only, the
// one that bound the port last; broadcasts reach every listener. So the port is taken whole only
// where nobody held it before (a program that starts later still binds it, shared, and from then on
// receives the unicast traffic itself). Where another program was first, only the broadcast
// addresses are listened on, and polls and answers go out from a port of our own, which also hears
// nodes that answer the port a poll came from.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class DatagramListener {
public:
    virtual ~DatagramListener() = default;
    // Each datagram that arrives, with its sender's IPv4 address (host byte order), on the event
    // loop of the thread that opened the listener.
    std::function<void(std::uint32_t sender, std::span<const std::uint8_t> datagram)> on_datagram;
    // Sends one datagram; broadcasts allowed. Throws DMXError.
    virtual void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
    // False where another program held the port first: datagrams sent to this machine's own
    // addresses are left to it, and only broadcasts are heard.
    virtual bool hears_unicast() const = 0;
    // The directed broadcasts of the cards in use, heard (besides 255.255.255.255) where the port
    // is not ours alone. Replaces the earlier list.
    virtual void hear_broadcasts(const std::vector<std::uint32_t>& addresses) = 0;
    // The multicast groups heard, each joined on every card in `cards` (their IPv4 addresses; none:
    // the system's choice of card). Replaces the earlier set. Where the port is not ours alone,
    // each group is listened on at its own address, so that what is sent to this machine's own
    // addresses stays with the program that holds the port. Returns how many groups, from the
    // first, are joined on every card: where the system refuses one (a limit on memberships, Linux's
    // net.ipv4.igmp_max_memberships), it and those after it are left out. Throws DMXError when the
    // first cannot be joined.
    virtual std::size_t hear_groups(const std::vector<std::uint32_t>& groups, const std::vector<std::uint32_t>& cards) = 0;
};

// Listens on `port` as above. Throws DMXError with the system's reason when it cannot.
using DatagramListenerFactory = std::function<std::unique_ptr<DatagramListener>(std::uint16_t port)>;

std::unique_ptr<DatagramListener> open_udp_listener(std::uint16_t port);
