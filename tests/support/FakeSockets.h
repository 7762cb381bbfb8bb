#pragma once
// A datagram socket that records its use, and a factory that can fail.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/DMXError.h"
#include "core/Ipv4.h"
#include "platform/DatagramListener.h"
#include "platform/DatagramSocket.h"
#include "ErrorText.h"

struct SocketLog {
    int created = 0;
    int closed = 0;
    bool broadcast = false;
    std::optional<std::uint32_t> multicast_interface;
    std::vector<QString> hosts;
    std::vector<std::uint16_t> ports;
    std::vector<int> via; // the interface index named, 0 for a plain send
    std::vector<std::vector<std::uint8_t>> datagrams;
    std::optional<QString> create_error;
    std::optional<QString> send_error;
    // Refuses sends to one address alone (a group no route reaches, say): the error, or nothing.
    std::function<std::optional<QString>(std::uint32_t ipv4)> refuse_to;
    // Told of each datagram once it is on the log (a test notes when it went out).
    std::function<void()> sent;
};

class FakeDatagramSocket final : public DatagramSocket {
public:
    explicit FakeDatagramSocket(std::shared_ptr<SocketLog> log) : log_(std::move(log)) {}
    void set_broadcast(bool enabled) override { log_->broadcast = enabled; }
    void set_multicast_interface(std::uint32_t ipv4) override { log_->multicast_interface = ipv4; }
    void send_via(int interface_index, std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        send_to(ipv4, port, bytes);
        log_->via.back() = interface_index;
    }
    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        if (log_->refuse_to) // refused before it is on the log: the log holds what went out
            if (const std::optional<QString> refused = log_->refuse_to(ipv4))
                throw system_failure(*refused);
        log_->via.push_back(0);
        log_->hosts.push_back(dotted_ipv4(ipv4));
        log_->ports.push_back(port);
        if (log_->send_error)
            throw system_failure(*log_->send_error);
        log_->datagrams.emplace_back(bytes.begin(), bytes.end());
        if (log_->sent)
            log_->sent();
    }
    void close() override { ++log_->closed; }

private:
    std::shared_ptr<SocketLog> log_;
};

inline DatagramSocketFactory fake_socket_factory(std::shared_ptr<SocketLog> log)
{
    return [log]() -> std::unique_ptr<DatagramSocket> {
        if (log->create_error)
            throw system_failure(*log->create_error);
        ++log->created;
        return std::make_unique<FakeDatagramSocket>(log);
    };
}

// Art-Net's port listened on: what the tester sends from it is recorded; the test hands datagrams
// in through `current->on_datagram`.
struct ListenerLog {
    int opened = 0;
    std::uint16_t port = 0; // the last one opened
    std::optional<QString> open_error;
    bool port_shared = false;                // another program held the port first
    std::vector<std::uint32_t> broadcasts;   // heard where the port is shared
    std::vector<std::uint32_t> groups, group_cards; // multicast groups heard, and on which cards
    std::optional<QString> join_error;
    std::optional<std::size_t> group_limit; // the system joins no more groups than this (none: no limit)
    std::vector<std::pair<QString, std::vector<std::uint8_t>>> sent; // to "address:port"
    DatagramListener* current = nullptr;                              // the one open, if any
    // A peer that sees each datagram sent (to its address) and may answer through the listener.
    std::function<void(DatagramListener&, std::uint32_t to, std::span<const std::uint8_t>)> on_send;
};

class FakeListener final : public DatagramListener {
public:
    explicit FakeListener(std::shared_ptr<ListenerLog> log) : log_(std::move(log)) { log_->current = this; }
    ~FakeListener() override
    {
        if (log_->current == this)
            log_->current = nullptr;
    }
    void send_to(std::uint32_t ipv4, std::uint16_t port, std::span<const std::uint8_t> bytes) override
    {
        log_->sent.emplace_back(QStringLiteral("%1:%2").arg(dotted_ipv4(ipv4)).arg(port), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (log_->on_send)
            log_->on_send(*this, ipv4, bytes);
    }
    bool hears_unicast() const override { return !log_->port_shared; }
    void hear_broadcasts(const std::vector<std::uint32_t>& addresses) override { log_->broadcasts = addresses; }
    std::size_t hear_groups(const std::vector<std::uint32_t>& groups, const std::vector<std::uint32_t>& cards) override
    {
        if (log_->join_error || log_->group_limit == std::size_t(0))
            throw system_failure(log_->join_error.value_or(QStringLiteral("No buffer space available")));
        const std::size_t joined = std::min(groups.size(), log_->group_limit.value_or(groups.size()));
        log_->groups.assign(groups.begin(), groups.begin() + std::ptrdiff_t(joined));
        log_->group_cards = cards;
        return joined;
    }

private:
    std::shared_ptr<ListenerLog> log_;
};

inline DatagramListenerFactory fake_listener_factory(std::shared_ptr<ListenerLog> log)
{
    return [log](std::uint16_t port) -> std::unique_ptr<DatagramListener> {
        if (log->open_error)
            throw system_failure(*log->open_error);
        ++log->opened;
        log->port = port;
        return std::make_unique<FakeListener>(log);
    };
}

// Wraps a real factory to count the sockets it makes.
inline DatagramSocketFactory counting_factory(DatagramSocketFactory inner, std::shared_ptr<int> count)
{
    return [inner = std::move(inner), count]() {
        ++*count;
        return inner();
    };
}
