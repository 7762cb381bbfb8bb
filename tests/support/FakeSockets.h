#pragma once
// A datagram socket that records its use, and a factory that can fail.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DMXError.h"
#include "platform/DatagramSocket.h"

struct SocketLog {
    int created = 0;
    int closed = 0;
    bool broadcast = false;
    std::vector<QString> hosts;
    std::vector<std::vector<std::uint8_t>> datagrams;
    std::optional<QString> create_error;
    std::optional<QString> send_error;
};

class FakeDatagramSocket final : public DatagramSocket {
public:
    explicit FakeDatagramSocket(std::shared_ptr<SocketLog> log) : log_(std::move(log)) {}
    void set_broadcast(bool enabled) override { log_->broadcast = enabled; }
    void send_to(const QString& host, std::uint16_t, std::span<const std::uint8_t> bytes) override
    {
        log_->hosts.push_back(host);
        if (log_->send_error)
            throw DMXError(*log_->send_error);
        log_->datagrams.emplace_back(bytes.begin(), bytes.end());
    }
    void close() override { ++log_->closed; }

private:
    std::shared_ptr<SocketLog> log_;
};

inline DatagramSocketFactory fake_socket_factory(std::shared_ptr<SocketLog> log)
{
    return [log]() -> std::unique_ptr<DatagramSocket> {
        if (log->create_error)
            throw DMXError(*log->create_error);
        ++log->created;
        return std::make_unique<FakeDatagramSocket>(log);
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
