#pragma once
// The operating system's IPv4 UDP sockets, as the real socket and listener use them: the handle
// type, the system's words for the last failure, and the few calls that differ between Winsock and
// POSIX.

#include <QString>
#include <cstdint>

#include "core/DMXError.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_handle = SOCKET;
inline constexpr socket_handle NO_SOCKET = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
using socket_handle = int;
inline constexpr socket_handle NO_SOCKET = -1;
#endif

namespace sockets {

// The system's words for the last socket failure on this thread.
QString last_error();
// The last socket error as a DMXError: its text and its kind.
DMXError last_failure();
// Starts the system's sockets where they need starting (Winsock), once. Throws DMXError.
void start_system();
// An IPv4 UDP socket. Throws DMXError.
socket_handle open_udp();
void close(socket_handle handle);
// Sets an option to 0 or 1. Throws DMXError.
void set_flag(socket_handle handle, int level, int option, bool on);
// Lets other programs bind the same port and address too, as Art-Net programs do.
void share_address(socket_handle handle);
// Reads never wait.
void never_block(socket_handle handle);
// Binds to `ipv4`:`port` (host byte order); false (with the reason in last_error) when refused.
bool bind_to(socket_handle handle, std::uint32_t ipv4, std::uint16_t port);
sockaddr_in address_of(std::uint32_t ipv4, std::uint16_t port);

} // namespace sockets
