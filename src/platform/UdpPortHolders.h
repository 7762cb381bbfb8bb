#pragma once
// Whether another program on this machine has bound a UDP port too: where two sockets share a port,
// a datagram sent to one of this machine's own addresses reaches only one of them (on Linux the
// last bound), so a monitor that started first may hear nothing of what is sent to it.

#include <cstdint>
#include <optional>

// The sockets bound to UDP `port` on this machine that are not this program's, or nothing where
// the system does not say (it does on Linux, in /proc/net/udp and /proc/net/udp6).
std::optional<int> other_udp_port_holders(std::uint16_t port);
