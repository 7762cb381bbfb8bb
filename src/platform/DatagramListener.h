#pragma once
// A UDP port listened on, on every address of the machine and shared with other programs that
// listen on it (Art-Net's 6454): what arrives is handed over on the event loop; answers and polls
// go out from the same port.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class DatagramListener {
public:
    virtual ~DatagramListener() = default;
    // Each datagram that arrives, with its sender's IPv4 address (host byte order), on the event
    // loop of the thread that opened the listener.
    std::function<void(std::uint32_t sender, std::span<const std::uint8_t> datagram)> on_datagram;
    // Sends one datagram from the listened port; broadcasts allowed. Throws DMXError.
    virtual void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) = 0;
};

// Listens on `port`. Throws DMXError with the system's reason when it cannot.
using DatagramListenerFactory = std::function<std::unique_ptr<DatagramListener>(std::uint16_t port)>;

std::unique_ptr<DatagramListener> open_udp_listener(std::uint16_t port);
