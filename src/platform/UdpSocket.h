#pragma once
// The real DatagramSocket: a plain IPv4 UDP socket of the operating system.

#include "DatagramSocket.h"

std::unique_ptr<DatagramSocket> open_udp_socket();

