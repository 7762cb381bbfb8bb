/*
 * Sends IPv4 datagrams through one system socket that the object owns from open_udp_socket until
 * close or destruction. Addresses and ports come in host byte order and are converted on the way
 * to the system. Failed sends and refused options are thrown as DMXError, and NO_SOCKET in the
 * handle marks a closed socket, which both send paths check first.
 */
#include "UdpSocket.h"

#include "Sockets.h"
#include "core/DMXError.h"

#include <cstring>

#ifndef _WIN32
#include <sys/uio.h>
#endif

namespace {

class UdpSocket final : public DatagramSocket {
public:
    explicit UdpSocket(socket_handle handle) : handle_(handle) {}
    ~UdpSocket() override
    {
        if (handle_ != NO_SOCKET)
            sockets::close(handle_);
    }

    void never_block() { sockets::never_block(handle_); }

    void set_broadcast(bool enabled) override
    {
        sockets::set_flag(handle_, SOL_SOCKET, SO_BROADCAST, enabled);
    }

    void set_multicast_interface(std::uint32_t ipv4) override
    {
        in_addr address{};
        address.s_addr = htonl(ipv4);
        if (setsockopt(handle_, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&address), sizeof address) != 0)
            throw sockets::last_failure();
    }

    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        require_open();
        const sockaddr_in target = sockets::address_of(ipv4, port);
        // A datagram is sent whole or not at all, so only a negative result needs handling.
        const auto sent = ::sendto(handle_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&target), sizeof target);
        if (sent < 0)
            throw sockets::last_failure();
    }

    // Picks the outgoing card for this one datagram, leaving the socket's own settings as they
    // are. Elsewhere than on Linux the index is ignored and the system's routing chooses.
    void send_via(int interface_index, std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
#ifdef __linux__
        require_open();
        sockaddr_in target = sockets::address_of(ipv4, port);
        // iovec has no const form; sendmsg only reads the bytes, so the cast does not lead to a
        // write.
        iovec data{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        // The buffer is read as a cmsghdr and so must be aligned like one. CMSG_SPACE counts the
        // padding after the data, CMSG_LEN below does not.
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
        // Only the index is set: the source address stays zero, which leaves its choice to the
        // kernel.
        info.ipi_ifindex = interface_index;
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
        if (::sendmsg(handle_, &message, 0) < 0)
            throw sockets::last_failure();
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
        // Cleared before the system call, so a second close or the destructor cannot close a
        // handle number the system has since given to another socket.
        handle_ = NO_SOCKET;
        sockets::close(handle);
    }

private:
    void require_open() const
    {
        if (handle_ == NO_SOCKET)
            throw DMXError("socket is closed");
    }

    socket_handle handle_;
};

} // namespace

std::unique_ptr<DatagramSocket> open_udp_socket()
{
    // The object owns the handle from here on, so it is closed even if a later step throws.
    auto socket = std::make_unique<UdpSocket>(sockets::open_udp());
    // Frames are sent from the window's thread: a send buffer that is full (a saturated card)
    // fails that frame at once rather than holding the window; the next one carries the levels.
    socket->never_block();
    return socket;
}
