#pragma once
// An IPv4 UDP socket that sends datagrams; the network outputs' only way to the network.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    // Allows (or forbids) datagrams to broadcast addresses. Throws DMXError.
    virtual void set_broadcast(bool enabled) = 0;
    // Sends multicast datagrams out of the interface that has this address (host byte order)
    // instead of the one the system would pick. Throws DMXError.
    virtual void set_multicast_interface(std::uint32_t ipv4) = 0;
    // Sends one datagram to an IPv4 address (host byte order); never waits for a resolver.
    // Throws DMXError with the system's message when it cannot be sent.
    virtual void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
    // The same, out of the interface with this index whatever the routes say (the limited
    // broadcast on a network without a default route). Where the system offers no way to name the
    // interface, the routes decide.
    virtual void send_via(int interface_index, std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
    // Releases the socket. May throw; callers that must not fail swallow it.
    virtual void close() = 0;
};

// Creates an unbound, unconnected IPv4 UDP socket. Throws DMXError with the system's message.
using DatagramSocketFactory = std::function<std::unique_ptr<DatagramSocket>()>;
