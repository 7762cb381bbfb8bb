#include "DatagramListener.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "Sockets.h"
#include "core/DMXError.h"

#ifdef _WIN32
#include <mstcpip.h>
#endif

namespace {

// At most this many datagrams are taken per wake of the event loop; the rest wait for the next
// turn (the system wakes the loop again while any wait), so that a flood never holds the window up.
constexpr int DATAGRAMS_PER_TURN = 64;
constexpr std::uint32_t LIMITED_BROADCAST = 0xFFFFFFFF;
constexpr std::uint32_t ANY_ADDRESS = 0;

// Nobody listens on `port`, on any address: a bind that shares nothing succeeds.
bool port_is_free(std::uint16_t port)
{
    const socket_handle probe = sockets::open_udp();
#ifdef _WIN32
    sockets::set_flag(probe, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, true);
#endif
    const bool free = sockets::bind_to(probe, ANY_ADDRESS, port);
    sockets::close(probe);
    return free;
}

// One bound socket, read from the event loop.
class Endpoint {
public:
    explicit Endpoint(socket_handle handle) : handle_(handle) {}
    ~Endpoint()
    {
        notifier_.reset(); // no longer watched before it goes
        sockets::close(handle_);
    }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    socket_handle handle() const { return handle_; }
    // Calls `ready` from the event loop whenever datagrams wait.
    template <typename Ready>
    void watch(Ready ready)
    {
        notifier_ = std::make_unique<QSocketNotifier>(qintptr(handle_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), ready);
    }

private:
    socket_handle handle_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// A socket bound to `ipv4`:`port`, shared with other programs when `shared`; null, with the
// system's reason in `refused`, when the system refuses the address. Throws DMXError when no
// socket can be made at all.
std::unique_ptr<Endpoint> bind_endpoint(std::uint32_t ipv4, std::uint16_t port, bool shared, QString* refused = nullptr)
{
    auto endpoint = std::make_unique<Endpoint>(sockets::open_udp());
    const socket_handle handle = endpoint->handle();
    if (shared)
        sockets::share_address(handle);
    sockets::set_flag(handle, SOL_SOCKET, SO_BROADCAST, true);
    sockets::never_block(handle);
#ifdef _WIN32
    // Windows reports a port unreachable that an earlier send met as a failed read; Art-Net
    // nodes come and go, and the next datagram is what counts.
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(handle, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
#endif
    if (!sockets::bind_to(handle, ipv4, port)) {
        if (refused)
            *refused = sockets::last_error();
        return nullptr;
    }
    return endpoint;
}

class SocketDatagramListener final : public DatagramListener {
public:
    explicit SocketDatagramListener(std::uint16_t port) : port_(port)
    {
        whole_ = port_is_free(port);
        // Taken whole, the port is also where polls and answers go out from, as Art-Net asks;
        // otherwise a port of the system's choice.
        QString refused;
        sender_ = bind_endpoint(ANY_ADDRESS, whole_ ? port : 0, whole_, &refused);
        if (!sender_)
            throw DMXError(refused);
        watch(*sender_);
        if (!whole_)
            hear_broadcasts({});
    }

    ~SocketDatagramListener() override { *alive_ = false; }

    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        const sockaddr_in target = sockets::address_of(ipv4, port);
        if (::sendto(sender_->handle(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                     reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
            throw sockets::last_failure();
    }

    bool hears_unicast() const override { return whole_; }

    void hear_broadcasts(const std::vector<std::uint32_t>& addresses) override
    {
        if (whole_)
            return; // every broadcast arrives already
        std::vector<std::uint32_t> wanted(addresses);
        wanted.push_back(LIMITED_BROADCAST);
        for (auto it = broadcasts_.begin(); it != broadcasts_.end();)
            it = std::find(wanted.begin(), wanted.end(), it->first) == wanted.end() ? broadcasts_.erase(it) : std::next(it);
        for (const std::uint32_t address : wanted) {
            if (broadcasts_.count(address))
                continue;
            // Where the system cannot bind a broadcast address (Windows), only answers to our own
            // port are heard.
            std::unique_ptr<Endpoint> endpoint = bind_endpoint(address, port_, true);
            if (!endpoint)
                continue;
            watch(*endpoint);
            broadcasts_.emplace(address, std::move(endpoint));
        }
    }

    std::size_t hear_groups(const std::vector<std::uint32_t>& groups, const std::vector<std::uint32_t>& cards) override
    {
        std::vector<std::uint32_t> on(cards);
        if (on.empty())
            on.push_back(ANY_ADDRESS);
        // Leave what is no longer wanted: each membership, and the endpoints of groups let go.
        const auto unwanted = [&](std::uint32_t group) { return std::find(groups.begin(), groups.end(), group) == groups.end(); };
        leave([&](std::uint32_t group, std::uint32_t card) { return unwanted(group) || std::find(on.begin(), on.end(), card) == on.end(); },
              unwanted);
        for (std::size_t index = 0; index < groups.size(); ++index) {
            const std::uint32_t group = groups[index];
            try {
                const socket_handle handle = group_socket(group);
                for (const std::uint32_t card : on) {
                    const auto joined = std::find_if(memberships_.begin(), memberships_.end(), [&](const auto& m) {
                        return std::get<0>(m) == group && std::get<1>(m) == card;
                    });
                    if (joined != memberships_.end())
                        continue;
                    if (!membership(handle, group, card, true))
                        throw sockets::last_failure();
                    memberships_.emplace_back(group, card, handle);
                }
            } catch (const DMXError&) {
                if (index == 0)
                    throw;
                // It and those after it are left out: what of them was joined is left again.
                const auto left_out = [&](std::uint32_t group) {
                    return std::find(groups.begin() + std::ptrdiff_t(index), groups.end(), group) != groups.end();
                };
                leave([&](std::uint32_t group, std::uint32_t) { return left_out(group); }, left_out);
                return index;
            }
        }
        return groups.size();
    }

private:
    // Leaves each membership `gone` says of (its group, its card), and lets go of the endpoints of
    // the groups `unwanted` says of.
    template <class Gone, class Unwanted>
    void leave(const Gone& gone, const Unwanted& unwanted)
    {
        for (auto it = memberships_.begin(); it != memberships_.end();) {
            const auto& [group, card, handle] = *it;
            if (!gone(group, card)) {
                ++it;
                continue;
            }
            membership(handle, group, card, false);
            it = memberships_.erase(it);
        }
        for (auto it = group_endpoints_.begin(); it != group_endpoints_.end();)
            it = unwanted(it->first) ? group_endpoints_.erase(it) : std::next(it);
    }

    // The socket that hears `group`: ours whole, or one bound to the group's own address.
    socket_handle group_socket(std::uint32_t group)
    {
#ifndef _WIN32
        if (!whole_) {
            auto found = group_endpoints_.find(group);
            if (found == group_endpoints_.end()) {
                QString refused;
                std::unique_ptr<Endpoint> endpoint = bind_endpoint(group, port_, true, &refused);
                if (!endpoint)
                    throw DMXError(refused);
                watch(*endpoint);
                found = group_endpoints_.emplace(group, std::move(endpoint)).first;
            }
            return found->second->handle();
        }
#endif
        // Windows binds no multicast address: the shared port hears the groups it joins.
        return sender_->handle();
    }

    static bool membership(socket_handle handle, std::uint32_t group, std::uint32_t card, bool join)
    {
        ip_mreq request{};
        request.imr_multiaddr.s_addr = htonl(group);
        request.imr_interface.s_addr = htonl(card);
        return setsockopt(handle, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP,
                          reinterpret_cast<const char*>(&request), sizeof request) == 0;
    }

    void watch(Endpoint& endpoint)
    {
        endpoint.watch([this, &endpoint] { take(endpoint); });
    }

    void take(Endpoint& endpoint)
    {
        // A handler may close this listener (the output changed): nothing is touched after that.
        const std::shared_ptr<bool> alive = alive_;
        std::array<std::uint8_t, 2048> buffer;
        for (int taken = 0; taken < DATAGRAMS_PER_TURN; ++taken) {
            sockaddr_in sender{};
            socklen_t sender_size = sizeof sender;
            const auto size = ::recvfrom(endpoint.handle(), reinterpret_cast<char*>(buffer.data()), int(buffer.size()), 0,
                                         reinterpret_cast<sockaddr*>(&sender), &sender_size);
            if (size < 0)
                return; // nothing more waits (or the datagram is gone): the loop wakes us for the next
            if (sender.sin_family == AF_INET && on_datagram)
                on_datagram(ntohl(sender.sin_addr.s_addr), std::span(buffer.data(), std::size_t(size)));
            if (!*alive)
                return;
        }
    }

    std::uint16_t port_;
    bool whole_ = false;
    std::unique_ptr<Endpoint> sender_;
    std::map<std::uint32_t, std::unique_ptr<Endpoint>> broadcasts_;
    std::map<std::uint32_t, std::unique_ptr<Endpoint>> group_endpoints_;
    // Each group joined on each card, and the socket that joined it.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, socket_handle>> memberships_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<DatagramListener> open_udp_listener(std::uint16_t port)
{
    return std::make_unique<SocketDatagramListener>(port);
}
