/*
 * Gives UDP code one set of IPv4 socket calls over both Winsock and POSIX sockets. A socket comes
 * from open_udp, which starts the socket system first, is then given its options and is bound
 * last. Failures are thrown as DMXError built from the system's last error code, except in
 * bind_to, which returns false. Handles are plain values that nothing here closes on its own, so
 * the caller must pass each one to close.
 */
#include "Sockets.h"

#include "core/DMXError.h"

#include <cstring>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sockets {

#ifdef _WIN32
QString last_error()
{
    const int code = WSAGetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Without a system text for the code, the pointer stays null and the number is shown;
    // LocalFree accepts null.
    QString message = text ? QString::fromWCharArray(text).trimmed() : QString("socket error %1").arg(code);
    LocalFree(text);
    return message;
}

DMXError last_failure()
{
    // Read before last_error, whose formatting calls may replace the thread's last error.
    const int code = WSAGetLastError();
    const QString message = last_error();
    switch (code) {
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return DMXError(message, ErrorKind::Unreachable);
    case WSAEACCES:
        return DMXError(message, ErrorKind::NoPermission);
    case WSAEADDRINUSE:
        return DMXError(message, ErrorKind::Busy);
    default:
        return DMXError(message);
    }
}

void start_system()
{
    // A static local runs WSAStartup once per process, even when several threads open their first
    // socket together.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw last_failure();
}

void close(socket_handle handle) { closesocket(handle); }

void never_block(socket_handle handle)
{
    u_long on = 1;
    if (ioctlsocket(handle, FIONBIO, &on) != 0)
        throw last_failure();
}
#else
QString last_error() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Call it straight after the failed call: any other system call, even closing the handle, may
// overwrite errno.
DMXError last_failure()
{
    const int code = errno;
    return DMXError(QString::fromLocal8Bit(std::strerror(code)), system_error_kind(code));
}

void start_system() {}

void close(socket_handle handle) { ::close(handle); }

void never_block(socket_handle handle)
{
    // F_SETFL replaces all the status flags, so the present ones are read and kept.
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) != 0)
        throw last_failure();
}
#endif

socket_handle open_udp()
{
    start_system();
    const socket_handle handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == NO_SOCKET)
        throw last_failure();
    return handle;
}

void set_flag(socket_handle handle, int level, int option, bool on)
{
    const int value = on ? 1 : 0;
    if (setsockopt(handle, level, option, reinterpret_cast<const char*>(&value), sizeof value) != 0)
        throw last_failure();
}

// Must come before bind_to, as the options are looked at when binding.
void share_address(socket_handle handle)
{
    set_flag(handle, SOL_SOCKET, SO_REUSEADDR, true);
#if defined(SO_REUSEPORT) && !defined(__linux__)
    // The BSDs and macOS let a second program bind a UDP port only with this one as well.
    set_flag(handle, SOL_SOCKET, SO_REUSEPORT, true);
#endif
}

// On false the reason is still the system's last error, so last_failure can report it if called
// next.
bool bind_to(socket_handle handle, std::uint32_t ipv4, std::uint16_t port)
{
    const sockaddr_in address = address_of(ipv4, port);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Takes both numbers in host order: port 0x1936 goes out as bytes 19 36, and 0x7F000001 is
// 127.0.0.1.
sockaddr_in address_of(std::uint32_t ipv4, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(ipv4);
    return address;
}

} // namespace sockets
