#include "UdpSocket.h"

#include "core/DMXError.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_handle = SOCKET;
static constexpr socket_handle NO_SOCKET = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using socket_handle = int;
static constexpr socket_handle NO_SOCKET = -1;
#endif

namespace {

#ifdef _WIN32
QString last_socket_error()
{
    const int code = WSAGetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QString("socket error %1").arg(code);
    LocalFree(text);
    return message;
}

void start_winsock()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw DMXError(last_socket_error());
}

void close_handle(socket_handle handle) { closesocket(handle); }
#else
QString last_socket_error() { return QString::fromLocal8Bit(std::strerror(errno)); }
void start_winsock() {}
void close_handle(socket_handle handle) { ::close(handle); }
#endif

class UdpSocket final : public DatagramSocket {
public:
    explicit UdpSocket(socket_handle handle) : handle_(handle) {}
    ~UdpSocket() override
    {
        if (handle_ != NO_SOCKET)
            close_handle(handle_);
    }

    void set_broadcast(bool enabled) override
    {
        const int value = enabled ? 1 : 0;
        if (setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value), sizeof value) != 0)
            throw DMXError(last_socket_error());
    }

    void set_multicast_interface(std::uint32_t ipv4) override
    {
        in_addr address{};
        address.s_addr = htonl(ipv4);
        if (setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&address), sizeof address) != 0)
            throw DMXError(last_socket_error());
    }

    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        require_open();
        const sockaddr_in target = address_of(ipv4, port);
        const auto sent = ::sendto(handle_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&target), sizeof target);
        if (sent < 0)
            throw DMXError(last_socket_error());
    }

    void send_via(int interface_index, std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
#ifdef __linux__
        require_open();
        sockaddr_in target = address_of(ipv4, port);
        iovec data{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr message{};
        message.msg_name = &target;
        message.msg_namelen = sizeof target;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = interface_index;
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
        if (::sendmsg(handle_, &message, 0) < 0)
            throw DMXError(last_socket_error());
#else
        (void)interface_index;
        send_to(ipv4, port, bytes);
#endif
    }

    void close() override
    {
        if (handle_ == NO_SOCKET)
            return;
        const socket_handle handle = handle_;
        handle_ = NO_SOCKET;
        close_handle(handle);
    }

private:
    void require_open() const
    {
        if (handle_ == NO_SOCKET)
            throw DMXError("socket is closed");
    }

    static sockaddr_in address_of(std::uint32_t ipv4, std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(ipv4);
        return address;
    }

    socket_handle handle_;
};

} // namespace

std::unique_ptr<DatagramSocket> open_udp_socket()
{
    start_winsock();
    const socket_handle handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == NO_SOCKET)
        throw DMXError(last_socket_error());
    return std::make_unique<UdpSocket>(handle);
}
