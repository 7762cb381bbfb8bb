#pragma once
// The real DatagramSocket: a plain IPv4 UDP socket of the operating system.

#include "DatagramSocket.h"

std::unique_ptr<DatagramSocket> open_udp_socket();

// Throws DMXError with the resolver's message when `host` (a dotted IPv4 address or a name) gives
// no IPv4 address; checks a target before anything is sent to it.
void resolve_ipv4(const QString& host);
